#pragma once

#include "platform/log/log.h"

namespace storyshell {

// The shell's log. Errors are always written; other lines only in the test environment. Main thread only.
//
// A line is given as parts (see Concat) and put together only if it is written, so pass a JSON value as it is, and
// wrap anything costly in a lambda.
struct Logger {
  static void Log(const auto&... parts) {
    if (IsTestEnvironment()) EngineLog::Info(parts...);
  }
  static void LogWarning(const auto&... parts) {
    if (IsTestEnvironment()) EngineLog::Warning(parts...);
  }
  static void LogError(const auto&... parts) { EngineLog::Error(parts...); }

  // Runs `action`, and if that throws, goes on after a Log of the error's message.
  static void LogFailure(auto&& action) {
    try {
      action();
    } catch (...) {
      Log(MessageOf(std::current_exception()));
    }
  }

  // Whether the launch parameter "env" is "test".
  static bool IsTestEnvironment();
};

}  // namespace storyshell
