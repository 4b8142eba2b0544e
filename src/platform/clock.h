#pragma once

#include <chrono>
#include <cstdint>

namespace storyshell {

using Duration = std::chrono::microseconds;
using WallTime = std::chrono::sys_time<Duration>;

// To the nearest microsecond, so that 0.1F seconds have passed after exactly 100 ms. What is out of range gives the
// nearest Duration, and a NaN gives zero.
Duration Seconds(double seconds);
inline float ToSeconds(Duration duration) {
  return static_cast<float>(std::chrono::duration<double>(duration).count());
}

// The system's clocks. Tests override them.
class Clock {
 public:
  virtual ~Clock() = default;
  // Never runs backward; its origin means nothing.
  virtual Duration Steady() const;
  virtual WallTime Wall() const;
  // How far local time is ahead of UTC at `moment`.
  virtual std::chrono::seconds UtcOffset(WallTime moment) const;
};

// Time as a story sees it. Game time starts at zero and stands still within a frame; the wall clock is read afresh.
class Time {
 public:
  explicit Time(const Clock& clock) : clock_(clock), origin_(clock.Steady()) {}

  // How fast scaled time runs; 0 pauses it.
  double scale = 1;

  Duration scaled() const { return scaled_; }
  Duration unscaled() const { return unscaled_; }
  // The scaled time between the previous frame and this one.
  Duration step() const { return step_; }

  std::int64_t UnixSeconds() const;
  std::int64_t UnixMilliseconds() const;
  std::chrono::local_time<Duration> Local() const;
  // Local time in units of 100 ns since 0001-01-01.
  std::int64_t LocalTicks() const;

 private:
  friend class Engine;
  void BeginFrame();

  const Clock& clock_;
  Duration origin_;
  Duration scaled_{};
  Duration unscaled_{};
  Duration step_{};
};

}  // namespace storyshell
