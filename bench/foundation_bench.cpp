#include <string>
#include <string_view>
#include <vector>

#include "bench/figure.h"
#include "bench/measure.h"
#include "platform/json/json.h"
#include "platform/log/masking.h"
#include "platform/task/waits.h"
#include "tests/support/aimed_keys.h"
#include "tests/support/rig.h"

namespace storyshell::bench {
namespace {

using namespace std::chrono_literals;

class FrameCounter : public Component {
  void OnFrame() override { DoNotOptimize(++frames_); }
  int frames_ = 0;
};

std::vector<Task<>> SleepingDelays(int count) {
  std::vector<Task<>> delays;
  delays.reserve(count);
  for (int i = 0; i < count; ++i) delays.push_back(Delay(24h + 1s * i));
  return delays;
}

const Figure kIdleFrame("idle_frame_allocations", 0, [] {
  Rig rig;
  for (int i = 0; i < 1000; ++i) rig.AddToNewObject<FrameCounter>();
  const auto delays = SleepingDelays(1000);
  rig.Frame(16ms);
  return static_cast<double>(AllocationsIn([&] { rig.Frame(16ms); }));
});

const Figure kSleepingDelays("sleeping_delays_growth", 2, [] {
  Rig rig;
  const auto frames_among = [&rig](int count) {
    return [&rig, count] {
      const auto delays = SleepingDelays(count);
      return TimeOf([&] {
        for (int i = 0; i < 100'000; ++i) rig.Frame(1us);
      });
    };
  };
  return ReportedTimeRatio(frames_among(10'000), frames_among(10));
});

// The wide object's member names are chosen, as anyone can, to share one hash of the standard library's: only an index
// that outsiders cannot aim at keeps it linear.
const Figure kJsonWidth("json_width_growth", 15, [] {
  const auto parse_and_print = [](const std::vector<std::string>& names) {
    Json object;
    for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = 100'000 + i;
    return [text = ToCompact(object)] { DoNotOptimize(ToCompact(ParseJson(text))); };
  };
  std::vector<std::string> ordinary(1000);  // as long as those
  for (std::size_t i = 0; i < ordinary.size(); ++i) ordinary[i] = Concat("member", 1'000'000'000 + i);
  return TimeRatio(parse_and_print(KeysOfOneStandardHash(10'000)), parse_and_print(ordinary));
});

// A short line costs the same whatever the secrets that are remembered: 64 of 64 KiB holding "/" against 64 of 8 bytes.
// They are remembered as a launch's, which replace each other whole.
const Figure kRememberedSecrets("masking_remembered_secrets_cost", 2, [] {
  const auto lines_with = [](std::string_view secret_text) {
    return [secret_text] {
      std::vector<std::string> secrets;
      secrets.reserve(64);
      for (int i = 0; i < 64; ++i) secrets.push_back(Concat(i, '/', secret_text).substr(0, secret_text.size()));
      RememberLaunchSecrets(secrets);
      return TimeOf([] {
        for (int i = 0; i < 1000; ++i) DoNotOptimize(MaskSecrets("bad key 1234 for the record R.name, see /app/h5"));
      });
    };
  };
  const std::string long_secret(64 * 1024, 'x');
  const double ratio = ReportedTimeRatio(lines_with(long_secret), lines_with("abcdefgh"));
  RememberLaunchSecrets({});  // so that no later figure pays for these
  return ratio;
});

// The most memory that masking a line of 64 MiB holds, over the line's size, with escapes at two levels and secrets to
// mask.
const Figure kMaskingMemory("masking_long_line_memory", 3, [] {
  std::string line;
  while (line.size() < std::size_t{64} << 20) line += "plain text %2541 and token%3Dabcdefgh ";
  const double size = static_cast<double>(line.size());
  return static_cast<double>(PeakBytesIn([&] { DoNotOptimize(MaskSecrets(std::move(line))); })) / size;
});

}  // namespace
}  // namespace storyshell::bench
