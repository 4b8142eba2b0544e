#include "platform/task/wait_queue.h"

namespace storyshell::detail {

void WaitQueue::Wait::Watch(Coroutine* coroutine) {
  if (coroutine) {
    ticket_.emplace(deadline_, queue_->arrivals_++);
    queue_->waiting_.emplace(*ticket_, coroutine);
  } else if (ticket_) {
    queue_->waiting_.erase(*ticket_);
  }
}

void WaitQueue::ResumeDue(Duration now) {
  // No deadline is set in the past, so the waits begun in this frame stand behind all that are due.
  while (!waiting_.empty()) {
    const auto [ticket, coroutine] = *waiting_.begin();
    if (ticket.first > now || ticket.second >= arrivals_before_frame_) return;
    waiting_.erase(waiting_.begin());
    coroutine->Resume();
  }
}

}  // namespace storyshell::detail
