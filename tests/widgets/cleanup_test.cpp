/*
 * Checks when the click detector unloads assets that nothing holds: after enough taps, after
 * enough wall-clock time, or on request. Each measurement loads a small text asset, keeps only a
 * weak pointer to it, and counts the steps until that expires.
 */
#include "bootstrap/resource_manager.h"
#include "platform/ui/pointer.h"
#include "tests/support/engine_test.h"
#include "tests/support/packages.h"
#include "widgets/screen_click_detector.h"

namespace storyshell {
namespace {

class Cleanup : public EngineTest {
 protected:
  Cleanup() {
    InstallDefaultPackage(*this, {{"unused.txt", "unused"}, {"held.txt", "held"}});
    UseTestEnvironment();
    detector = AddToNewObject<ScreenClickDetector>();
    Frame();
  }

  std::shared_ptr<TextAsset> Load(const std::string& path) {
    return AwaitThreads(ResourceManager::instance().LoadAsset<TextAsset>(path));
  }

  // How often `step` runs before an asset that nothing holds is unloaded; gives up at 1000.
  int StepsUntilCleanup(const std::function<void()>& step) {
    const std::weak_ptr unused = Load("unused.txt");
    int steps = 0;
    for (; !unused.expired() && steps < 1000; ++steps) step();
    return steps;
  }
  int SecondsUntilCleanup() {
    return StepsUntilCleanup([this] { Frame(1s); });
  }
  int TapsUntilCleanup() {
    return StepsUntilCleanup([this] { Tap(); });
  }

  void Tap() {
    Pointer::Current().Press();
    Frame();
    Frame();
  }

  Handle<ScreenClickDetector> detector;
};

TEST_F(Cleanup, ComesOnEveryFiftiethTapAndSparesWhatIsHeld) {
  EXPECT_THAT(log->infos(), ElementsAre("点击清理gc次数上限为50"));
  const auto held = Load("held.txt");
  EXPECT_EQ(TapsUntilCleanup(), 50);
  EXPECT_EQ(TapsUntilCleanup(), 50);
  EXPECT_EQ(Load("held.txt"), held);
}

TEST_F(Cleanup, ComesAtTheFirstCheckAfterAMinuteOfWallClockTime) {
  // Checks come every 8 seconds of game time, and 64 is the first multiple of 8 past the minute.
  EXPECT_EQ(SecondsUntilCleanup(), 64);
  EXPECT_EQ(SecondsUntilCleanup(), 64);
  clock->wall += 1h;
  // Wall time alone has jumped, so the very next check finds the minute over.
  EXPECT_EQ(SecondsUntilCleanup(), 8);
  engine().time().scale = 0;
  // With game time stopped no check comes, and the count runs to its limit.
  EXPECT_EQ(SecondsUntilCleanup(), 1000);
}

TEST_F(Cleanup, OnRequestStartsTheCountAndTheMinuteAfresh) {
  Advance(30s, 1s);
  EXPECT_EQ(StepsUntilCleanup([this] { detector->FlowGC(); }), 1);
  // The request came at 30 seconds, so the new minute ends at 90 and the next check is at 96.
  EXPECT_EQ(SecondsUntilCleanup(), 96 - 30);
  Tap();
  detector->FlowGC();
  EXPECT_EQ(TapsUntilCleanup(), 50);
}

}  // namespace
}  // namespace storyshell
