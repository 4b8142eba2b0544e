#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/crypto/ed25519.h"
#include "platform/engine.h"
#include "platform/task/task.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_folder.h"

namespace storyshell {

// A running engine on a manual clock, with a readable log and folders of its own.
class Rig {
 public:
  static constexpr Duration kFrame = std::chrono::milliseconds(10);

  // `more` supplies settings and the other seams. Its clock, log and folders are replaced by the rig's; a package
  // key that it names is kept.
  explicit Rig(EngineOptions more = {});

  const TempFolder folder;
  const std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  const std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
  // The engine accepts the packages that this signs.
  const SigningKey package_key = SigningKey::Generate();
  // What the next Restart will use.
  EngineOptions options;

  Engine& engine() { return engine_.value(); }
  Scene& scene() { return engine().scene(); }
  void Shutdown() { engine_.reset(); }
  // A new engine over the same folders, clock and log.
  void Restart();
  // Sets the launch parameter that turns the info and warning lines on.
  void UseTestEnvironment();

  template <class T>
  Handle<T> AddToNewObject() {
    return scene().CreateObject("object")->AddComponent<T>();
  }

  // One frame, `elapsed` after the previous one.
  void Frame(Duration elapsed = {});
  // Frames, `step` apart, until `total` has passed.
  void Advance(Duration total, Duration step = kFrame);

  // Runs frames, advancing the manual clock, until the task is done. Throws if it never is.
  template <class T>
  T Await(Task<T> task) {
    AdvanceUntil([&task] { return task.done(); });
    return task.Take();
  }
  void AdvanceUntil(const std::function<bool()>& condition);

  // The same for what another thread or process does: the manual clock stands still, and real time passes.
  template <class T>
  T AwaitThreads(Task<T> task) {
    SpinUntil([&task] { return task.done(); });
    return task.Take();
  }
  void SpinUntil(const std::function<bool()>& condition);

 private:
  std::optional<Engine> engine_;
};

}  // namespace storyshell
