#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/task/task.h"

// Ways to wait. Each ends by itself when its Task is dropped, so a condition may refer to the locals of the coroutine
// that awaits it.
namespace storyshell {

// Ends in the first frame by which `duration` of scaled time has passed, and never in the frame that started it.
Task<> Delay(Duration duration);

// Tests `condition` now, and then once per frame, after the frame's delays, until it holds. The condition must not
// complete a task that its own waiter awaits, such as a rival in a WhenAny: the waiter would go on, and might end,
// while the condition still uses its locals.
Task<> WaitUntil(std::function<bool()> condition);

namespace detail {

template <class T>
Task<std::vector<T>> JoinAll(PureWait /*tag*/, std::vector<Task<T>> tasks) {
  std::vector<T> results;
  results.reserve(tasks.size());
  std::exception_ptr first_error;
  for (Task<T>& task : tasks) {
    try {
      results.push_back(co_await task);
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
  co_return results;
}

template <class... T>
struct Race {
  std::tuple<Task<T>...> tasks;

  // The index of the first task that is done; the number of tasks if none is.
  std::size_t Winner() const {
    const auto done = std::apply([](const auto&... task) { return std::array{task.done()...}; }, tasks);
    return static_cast<std::size_t>(std::ranges::find(done, true) - done.begin());
  }
  bool done() const { return Winner() < sizeof...(T); }
  void Watch(Coroutine* waiter) {
    std::apply([waiter](auto&... task) { (task.Watch(waiter), ...); }, tasks);
  }
  std::size_t Take() {
    const std::size_t winner = Winner();
    Watch(nullptr);
    std::size_t index = 0;
    std::apply([&](auto&... task) { ((index++ == winner ? void(task.Take()) : void()), ...); }, tasks);
    return winner;
  }
};

template <class... T>
Task<std::size_t> RunRace(PureWait /*tag*/, Race<T...> race) {
  co_return co_await race;
}

}  // namespace detail

// The results in the order of `tasks`, once all have ended. If any failed, the first of those errors instead.
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  return detail::JoinAll({}, std::move(tasks));
}

// The index of the task that ends first, or its error. The others are dropped: the waits of this file end, and any
// other task runs to its end. So a time-out, WhenAny(operation, Delay(limit)), cancels nothing.
template <class... T>
Task<std::size_t> WhenAny(Task<T>... tasks) {
  return detail::RunRace({}, detail::Race<T...>{{std::move(tasks)...}});
}

}  // namespace storyshell
