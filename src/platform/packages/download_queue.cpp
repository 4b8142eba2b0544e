#include "platform/packages/download_queue.h"

#include <exception>
#include <utility>

namespace storyshell {

Task<Bytes> DownloadQueue::Run(std::function<Task<Bytes>()> download) {
  Task<Bytes> result = waiting_.emplace_back(std::move(download)).result.task();
  if (lanes_ < kMostAtOnce) RunLane().Forget();
  return result;
}

Task<> DownloadQueue::RunLane() {
  ++lanes_;
  while (!waiting_.empty()) {
    const Entry entry = std::move(waiting_.front());
    waiting_.pop_front();
    try {
      entry.result.Resolve(co_await entry.download());
    } catch (...) {
      entry.result.Reject(std::current_exception());
    }
  }
  --lanes_;
}

}  // namespace storyshell
