#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/log/log.h"

namespace storyshell {

// Tells a fault that may recur many times in a row, such as data dropped to keep a limit, in every environment, but
// once for each burst: a burst ends when the fault has not recurred for kQuiet. For one thread at a time.
class BurstWarning {
 public:
  static constexpr Duration kQuiet = std::chrono::seconds(10);

  // Writes the warning if this occurrence, at `now` of a clock that never goes back, begins a burst.
  void Note(Duration now, const auto&... parts) {
    const bool begins = !last_ || now - *last_ >= kQuiet;
    last_ = now;
    if (begins) EngineLog::Warning(parts...);
  }

 private:
  std::optional<Duration> last_;  // the latest occurrence
};

}  // namespace storyshell
