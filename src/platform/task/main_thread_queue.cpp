/*
 * Swaps the posted actions out under the lock and runs or destroys them outside it, so an action
 * may itself call Post; that one waits for the next Drain.
 */
#include "platform/task/main_thread_queue.h"

#include <utility>

#include "platform/log/log.h"

namespace storyshell {

void MainThreadQueue::Post(std::function<void()> action) {
  const std::scoped_lock lock(mutex_);
  posted_.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
  TakePosted();
  for (const auto& action : taken_) LogExceptions(action);
  taken_.clear();
}

bool MainThreadQueue::Clear() {
  TakePosted();
  return !std::exchange(taken_, {}).empty();
}

void MainThreadQueue::TakePosted() {
  const std::scoped_lock lock(mutex_);
  posted_.swap(taken_);
}

}  // namespace storyshell
