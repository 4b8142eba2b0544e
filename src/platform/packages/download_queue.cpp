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
  std::unique_lock lock(mutex_);
  if (waiting_.empty() || closed_) {
    --running_;
    return;
  }
  const std::function<void()> next = std::move(waiting_.front());
  waiting_.pop_front();
  lock.unlock();
  next();
}

void DownloadQueue::Close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  const std::deque<std::function<void()>> dropped = std::exchange(waiting_, {});
  lock.unlock();
}

}  // namespace storyshell
