/*
 * Two triggers, the tap count and a clock check, lead to RunGc, which resets both, so either kind
 * of cleanup postpones the other.
 */
#include "widgets/screen_click_detector.h"

#include <chrono>

#include "bootstrap/logger.h"
#include "platform/engine.h"
#include "platform/heap.h"
#include "platform/packages/package_manager.h"
#include "platform/task/waits.h"
#include "platform/ui/pointer.h"

namespace storyshell {
namespace {

constexpr Duration kCheckInterval = std::chrono::seconds(8);

std::int64_t Now() { return Engine::Current().time().LocalTicks(); }

}  // namespace

void ScreenClickDetector::OnFirstFrame() {
  // Set before the routine starts: with 0 here its first check would clean up at once.
  lastTime = Now() + waitTime;
  StartRoutine(CheckTheTime());
  Logger::Log("点击清理gc次数上限为", ClickThreshold);
}

void ScreenClickDetector::OnFrame() {
  if (Pointer::Current().went_down() && ++_clickCount >= ClickThreshold) RunGc();
}

Routine ScreenClickDetector::CheckTheTime() {
  while (true) {
    // With checks at 56 s and 64 s, a minute that ends at 60 s is acted on at 64 s.
    if (lastTime < Now()) RunGc();
    co_await Delay(kCheckInterval);
  }
}

void ScreenClickDetector::RunGc() {
  PackageManager::instance().UnloadUnusedAssets();
  ReleaseFreeHeap();
  _clickCount = 0;
  lastTime = Now() + waitTime;
}

}  // namespace storyshell
