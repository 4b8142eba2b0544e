#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/engine.h"

namespace storyshell {

// Bounds the asset downloads in flight, those of all packages together: each takes a connection, and the process has
// only so many descriptors. Any thread; it outlives the engine while a download holds it.
class DownloadQueue {
 public:
  static constexpr int kMostAtOnce = 48;

  // The engine's one queue. Main thread.
  static std::shared_ptr<DownloadQueue> instance();

  // Calls `start` when its turn comes, in the order of arrival: before this returns, or on the thread that ends an
  // earlier turn. The download that it starts ends its turn with Done, once. A turn that has not come when the engine
  // shuts down never does.
  void Run(std::function<void()> start);
  void Done();

 private:
  friend class DownloadQueueService;
  void Close();

  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;  // under the lock
  int running_ = 0;                            // under the lock
  bool closed_ = false;                        // under the lock
};

}  // namespace storyshell
