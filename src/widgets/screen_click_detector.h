#pragma once

#include <cstdint>

#include "platform/scene/component.h"

namespace storyshell {

// Keeps memory in check during long play. A cleanup unloads the package assets that nothing holds and gives free heap
// back to the system. It comes on every 50th tap, and when a minute of wall-clock time has passed without one; the
// minute is checked every 8 s of scaled time, so not during a pause.
class ScreenClickDetector : public Component {
 public:
  // Cleans up now, which starts both the tap count and the minute afresh.
  void FlowGC() { RunGc(); }

 private:
  static constexpr std::int32_t ClickThreshold = 50;
  static constexpr std::int64_t waitTime = 600'000'000;  // 60 s, in ticks

  void OnFirstFrame() override;
  void OnFrame() override;
  Routine CheckTheTime();
  void RunGc();

  std::int32_t _clickCount = 0;
  std::int64_t lastTime = 0;  // despite its name, the local ticks after which the next cleanup is due
};

}  // namespace storyshell
