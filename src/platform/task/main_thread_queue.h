#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace storyshell {

// How other threads reach the main thread. The engine drains it once per frame, before the components run; what is
// still queued at shutdown is destroyed without being run.
class MainThreadQueue {
 public:
  // Any thread.
  void Post(std::function<void()> action);

  // Runs, in order, what was posted before this call. Errors go to the exception log.
  void Drain();
  // Destroys it instead. Returns whether there was anything.
  bool Clear();

 private:
  void TakePosted();

  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> taken_;
};

}  // namespace storyshell
