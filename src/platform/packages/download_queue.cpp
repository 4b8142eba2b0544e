#include "platform/packages/download_queue.h"

#include <utility>

namespace storyshell {

// Holds the engine's queue. The queue lets go of its waiting downloads when the engine goes, on the main thread.
class DownloadQueueService : public EngineService {
 public:
  ~DownloadQueueService() override { queue->Close(); }
  const std::shared_ptr<DownloadQueue> queue = std::make_shared<DownloadQueue>();
};

std::shared_ptr<DownloadQueue> DownloadQueue::instance() {
  return Engine::Current().Service<DownloadQueueService>().queue;
}

void DownloadQueue::Run(std::function<void()> start) {
  std::unique_lock lock(mutex_);
  if (closed_) return;
  if (running_ == kMostAtOnce) {
    waiting_.push_back(std::move(start));
    return;
  }
  ++running_;
  lock.unlock();
  start();
}

void DownloadQueue::Done() {
  // A turn that ends within the start of the next, as a download of a closed package does, is handed on by the call
  // that started it, so that a long queue takes no deeper a stack than a short one.
  thread_local const DownloadQueue* handing_over = nullptr;
  thread_local int turns_ended = 0;
  if (handing_over == this) {
    ++turns_ended;
    return;
  }
  struct Handing {
    const DownloadQueue* outer;
    int outer_turns;
    ~Handing() {
      handing_over = outer;
      turns_ended = outer_turns;
    }
  } const restored{std::exchange(handing_over, this), std::exchange(turns_ended, 1)};
  while (turns_ended > 0) {
    --turns_ended;
    std::unique_lock lock(mutex_);
    if (waiting_.empty() || closed_) {
      --running_;
      continue;
    }
    const std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    next();
  }
}

void DownloadQueue::Close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  const std::deque<std::function<void()>> dropped = std::exchange(waiting_, {});
  lock.unlock();
}

}  // namespace storyshell
