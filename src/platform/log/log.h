#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/concat.h"

namespace storyshell {

// The three levels of the engine log, the exception log and the console.
enum class LogChannel { kInfo, kWarning, kError, kException, kConsole };

// Where lines end up. They arrive already masked, one at a time.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogChannel channel, std::string_view line) = 0;
};

// `line` as standard error shows it without a sink: after the label of its channel, such as "[error] ".
std::string LabelledLine(LogChannel channel, std::string_view line);

// The text of any exception, whatever its type.
std::string MessageOf(const std::exception_ptr& error);

// Writes in every environment and from any thread. Each line is the Concat of its parts, with secrets masked.
struct EngineLog {
  static void Info(const auto&... parts) { Write(LogChannel::kInfo, Concat(parts...)); }
  static void Warning(const auto&... parts) { Write(LogChannel::kWarning, Concat(parts...)); }
  static void Error(const auto&... parts) { Write(LogChannel::kError, Concat(parts...)); }
  static void Console(const auto&... parts) { Write(LogChannel::kConsole, Concat(parts...)); }
  static void Exception(const std::exception_ptr& error) { Write(LogChannel::kException, MessageOf(error)); }

  static void Write(LogChannel channel, std::string line);
  // Without a sink, lines go to standard error.
  static void SetSink(std::shared_ptr<LogSink> sink);
};

// Runs `action`; whatever it throws goes to the exception log. Returns whether it ended without that.
bool LogExceptions(auto&& action) {
  try {
    action();
    return true;
  } catch (...) {
    EngineLog::Exception(std::current_exception());
    return false;
  }
}

}  // namespace storyshell
