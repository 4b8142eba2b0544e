/*
 * Reads the recorded lines back in the order of writing, joined into one text or filtered by
 * channel.
 */
#include "tests/support/recording_log.h"

namespace storyshell {

std::string RecordingLog::text() const {
  std::string all;
  for (const auto& [channel, line] : lines_) all += line + '\n';
  return all;
}

RecordingLog::Lines RecordingLog::On(LogChannel channel) const {
  Lines lines;
  for (const auto& [its_channel, line] : lines_) {
    if (its_channel == channel) lines.push_back(line);
  }
  return lines;
}

}  // namespace storyshell
