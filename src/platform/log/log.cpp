/*
 * Takes each log line through masking, then under one lock to the sink, or to standard error while
 * there is none. SetSink takes the same lock, so the sink never changes under another thread's
 * write.
 */
#include "platform/log/log.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/log/masking.h"

namespace storyshell {
namespace {

struct Output {
  std::recursive_mutex mutex;  // a sink may itself log
  std::shared_ptr<LogSink> sink;
};

Output& TheOutput() {
  static Output output;
  return output;
}

void WriteToStandardError(LogChannel channel, std::string_view line) {
  std::string text = LabelledLine(channel, line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

std::string LabelledLine(LogChannel channel, std::string_view line) {
  constexpr std::array kLabels{"[info] ", "[warning] ", "[error] ", "[exception] ", "[console] "};
  // Labels stand in LogChannel's order: kError is 2 and picks "[error] ". A channel without a
  // label makes at() throw.
  return Concat(kLabels.at(static_cast<std::size_t>(channel)), line);
}

std::string MessageOf(const std::exception_ptr& error) {
  try {
    // Rethrowing is what reveals the type; `error` must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    return known.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

void EngineLog::Write(LogChannel channel, std::string line) {
  // Masked before locking, so that threads do not wait for each other's masking.
  line = MaskSecrets(std::move(line));
  Output& output = TheOutput();
  const std::scoped_lock lock(output.mutex);
  if (output.sink) {
    output.sink->Write(channel, line);
  } else {
    WriteToStandardError(channel, line);
  }
}

void EngineLog::SetSink(std::shared_ptr<LogSink> sink) {
  Output& output = TheOutput();
  const std::scoped_lock lock(output.mutex);
  output.sink = std::move(sink);
}

}  // namespace storyshell
