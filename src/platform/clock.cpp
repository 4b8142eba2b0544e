/*
 * Reads the system's clocks, and derives from them the game time that Time advances once per
 * BeginFrame. Between those calls the scaled and unscaled times do not change, while the Unix and
 * local times are read from the clock at each call.
 */
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace storyshell {

namespace chrono = std::chrono;

Duration Seconds(double seconds) {
  const double count = std::nearbyint(seconds * Duration::period::den);
  // NaN fails every comparison, so it has to be caught before the range test, and converting it to
  // an integer would be undefined.
  if (std::isnan(count)) return Duration::zero();
  // 2^63 is the first value too large for the 64-bit count.
  if (std::abs(count) >= 0x1p63) return count > 0 ? Duration::max() : Duration::min();
  return Duration(static_cast<Duration::rep>(count));
}

Duration Clock::Steady() const { return chrono::floor<Duration>(chrono::steady_clock::now().time_since_epoch()); }

WallTime Clock::Wall() const { return chrono::floor<Duration>(chrono::system_clock::now()); }

chrono::seconds Clock::UtcOffset(WallTime moment) const {
  const std::time_t seconds = chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  return chrono::seconds(local.tm_gmtoff);
}

std::int64_t Time::UnixSeconds() const {
  // Floor rounds down before 1970 as well: -0.5 s gives -1, not 0.
  return chrono::floor<chrono::seconds>(clock_.Wall()).time_since_epoch().count();
}

std::int64_t Time::UnixMilliseconds() const {
  return chrono::floor<chrono::milliseconds>(clock_.Wall()).time_since_epoch().count();
}

chrono::local_time<Duration> Time::Local() const {
  // Read once, so that the offset belongs to the same moment it is added to.
  const WallTime now = clock_.Wall();
  return chrono::local_time<Duration>(now.time_since_epoch() + clock_.UtcOffset(now));
}

std::int64_t Time::LocalTicks() const {
  using Ticks = chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  constexpr chrono::local_days kFirstDay(chrono::year(1) / 1 / 1);
  return Ticks(Local() - kFirstDay).count();
}

void Time::BeginFrame() {
  const Duration now = clock_.Steady() - origin_;
  const double elapsed = chrono::duration<double>(now - unscaled_).count();
  // At scale 2, a frame after 16 ms steps 32 ms. A negative scale gives a step of zero, and the
  // upper bound keeps `scaled_` from overflowing.
  step_ = std::clamp(Seconds(elapsed * scale), Duration::zero(), Duration::max() - scaled_);
  scaled_ += step_;
  unscaled_ = now;
}

}  // namespace storyshell
