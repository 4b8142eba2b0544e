#pragma once

#include "platform/clock.h"
#include "platform/task/wait_queue.h"

namespace storyshell {

// Resumes the coroutines that wait for a time or for a frame.
class Scheduler {
 public:
  detail::WaitQueue::Wait Until(Duration scaled_time) { return {delays_, scaled_time}; }
  detail::WaitQueue::Wait NextFrame() { return {next_frame_, Duration::zero()}; }

  void BeginFrame() {
    delays_.BeginFrame();
    next_frame_.BeginFrame();
  }
  void ResumeDue(Duration scaled_time) {
    delays_.ResumeDue(scaled_time);
    next_frame_.ResumeDue(scaled_time);
  }

 private:
  detail::WaitQueue delays_;
  detail::WaitQueue next_frame_;
};

}  // namespace storyshell
