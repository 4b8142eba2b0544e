#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "bootstrap/singleton_mono.h"

namespace storyshell {

// Lets any thread hand work to the main thread, where it runs in this component's frame callback: first the actions,
// then the functions. Work that throws is logged, and the rest waits for the next frame.
//
// instance() is for the main thread. Another thread takes along a Share() from there.
class CoroutineManager : public SingletonMono<CoroutineManager> {
 public:
  // Any thread. Blocks while the main thread runs work of the same kind. Null work is skipped.
  void EnqueueAction(std::function<void()> action);
  // The same; the result is only logged.
  void EnqueueFunc(std::function<bool()> function);

  // Stays safe to enqueue on after the component is destroyed; such work never runs.
  std::shared_ptr<CoroutineManager> Share() { return {shared_from_this(), this}; }

  // Main thread. The routine ends with this component.
  RoutineHandle StartEnumerator(Routine sequence) { return StartRoutine(std::move(sequence)); }
  void StopEnumerator(const RoutineHandle& routine) { routine.Stop(); }

 private:
  template <class Result>
  struct Queue {
    std::recursive_mutex mutex;  // running work may enqueue more
    std::deque<std::function<Result()>> items;
  };

  void OnFrame() override;
  void ProcessQueues();

  Queue<void> _actionQueue;
  Queue<bool> _funcQueue;
  std::atomic<bool> _hasPendingActions = false;
};

}  // namespace storyshell
