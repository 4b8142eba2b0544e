#include "bootstrap/coroutine_manager.h"

#include <utility>

namespace storyshell {
namespace {

void Enqueue(auto& queue, auto item, std::atomic<bool>& pending) {
  const std::scoped_lock lock(queue.mutex);
  queue.items.push_back(std::move(item));
  pending = true;
}

// An item leaves the queue before it runs, so one that throws is not run again.
void Drain(auto& queue, auto run) {
  const std::scoped_lock lock(queue.mutex);
  while (!queue.items.empty()) {
    const auto item = std::move(queue.items.front());
    queue.items.pop_front();
    if (item) run(item);
  }
}

}  // namespace

void CoroutineManager::EnqueueAction(std::function<void()> action) {
  Enqueue(_actionQueue, std::move(action), _hasPendingActions);
}

void CoroutineManager::EnqueueFunc(std::function<bool()> function) {
  Enqueue(_funcQueue, std::move(function), _hasPendingActions);
}

void CoroutineManager::OnFrame() {
  if (_hasPendingActions) ProcessQueues();
}

void CoroutineManager::ProcessQueues() {
  Drain(_actionQueue, [](const auto& action) { action(); });
  Drain(_funcQueue, [](const auto& function) { Logger::Log("Returned value: ", function()); });

  // With both locks held, no enqueue can fall between the test and the clearing of the flag.
  const std::scoped_lock lock(_actionQueue.mutex, _funcQueue.mutex);
  if (_actionQueue.items.empty() && _funcQueue.items.empty()) _hasPendingActions = false;
}

}  // namespace storyshell
