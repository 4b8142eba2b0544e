#pragma once

#include <cstdint>
#include <map>
#include <memory_resource>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/task/coroutine.h"

namespace storyshell::detail {

// Suspended coroutines by deadline. A frame in which none is due costs the same however many are waiting.
class WaitQueue {
  using Ticket = std::pair<Duration, std::uint64_t>;  // deadline, then order of arrival

 public:
  // What a coroutine awaits. It leaves the queue when the coroutine is destroyed.
  class Wait {
   public:
    Wait(WaitQueue& queue, Duration deadline) : queue_(&queue), deadline_(deadline) {}
    static bool done() { return false; }
    void Watch(Coroutine* coroutine);
    static void Take() {}

   private:
    WaitQueue* queue_;
    Duration deadline_;
    std::optional<Ticket> ticket_;
  };

  // Waits that begin after this are not resumed in the frame that begins.
  void BeginFrame() { arrivals_before_frame_ = arrivals_; }
  void ResumeDue(Duration now);

 private:
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::map<Ticket, Coroutine*> waiting_{&pool_};
  std::uint64_t arrivals_ = 0;
  std::uint64_t arrivals_before_frame_ = 0;
};

}  // namespace storyshell::detail
