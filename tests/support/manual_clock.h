#pragma once

#include <chrono>

#include "platform/clock.h"

namespace storyshell {

// Stands still until it is advanced. Local time is eight hours ahead of UTC.
class ManualClock : public Clock {
 public:
  WallTime wall = std::chrono::sys_days(std::chrono::year(2024) / 3 / 5);

  void Advance(Duration duration) {
    steady_ += duration;
    wall += duration;
  }

  Duration Steady() const override { return steady_; }
  WallTime Wall() const override { return wall; }
  std::chrono::seconds UtcOffset(WallTime /*moment*/) const override { return std::chrono::hours(8); }

 private:
  Duration steady_{};
};

}  // namespace storyshell
