#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/log/log.h"

namespace storyshell {

// Keeps every line. Read it on the main thread, while no other thread logs.
class RecordingLog : public LogSink {
 public:
  using Lines = std::vector<std::string>;

  Lines infos() const { return On(LogChannel::kInfo); }
  Lines warnings() const { return On(LogChannel::kWarning); }
  Lines errors() const { return On(LogChannel::kError); }
  Lines exceptions() const { return On(LogChannel::kException); }
  Lines console() const { return On(LogChannel::kConsole); }
  // The lines of all channels, each followed by a line break.
  std::string text() const;

  void Clear() { lines_.clear(); }
  void Write(LogChannel channel, std::string_view line) override { lines_.emplace_back(channel, line); }

 private:
  Lines On(LogChannel channel) const;

  std::vector<std::pair<LogChannel, std::string>> lines_;
};

}  // namespace storyshell
