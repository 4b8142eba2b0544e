#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/task/coroutine.h"

namespace storyshell {

namespace detail {
template <class T>
class TaskPromise;
}

// The result, or the exception, of work that may have to wait. Main thread only.
//
// A coroutine that returns a Task runs at once, up to its first wait, and goes on to its end whether or not anybody
// keeps the Task; an error that nobody takes goes to the error log. Only the engine's shutdown cuts it short, by
// destroying it where it waits.
//
// Coroutines take their parameters by value. A member coroutine keeps its own object in memory if that derives from
// std::enable_shared_from_this, as components and data objects do. Calling one from that object's constructor throws,
// and one called from its destructor ends at its first wait. A lambda's captures are not kept: a coroutine lambda must
// not capture.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;

  explicit Task(std::shared_ptr<detail::OutcomeOf<T>> outcome) : outcome_(std::move(outcome)) {}
  Task(Task&&) noexcept = default;
  Task& operator=(Task&& other) noexcept {
    const Task previous(std::move(*this));
    outcome_ = std::move(other.outcome_);
    return *this;
  }
  ~Task() {
    const auto outcome = std::move(outcome_);
    if (!outcome || !outcome->pure_wait) return;
    outcome->quiet = true;
    if (outcome->producer) outcome->producer->Stop();
  }

  bool done() const { return outcome().done; }

  // The result of a task that is done; throws the task's error instead, if it has one. Consumes the task, as
  // co_await does.
  T Take() {
    if (!done()) throw std::logic_error("the task is not done yet");
    const auto outcome = std::move(outcome_);
    if (outcome->error) std::rethrow_exception(std::exchange(outcome->error, nullptr));
    if constexpr (!std::is_void_v<T>) return std::move(outcome->value).value();
  }

  // Fire and forget. An error goes to the error log, or nowhere.
  void Forget() && { outcome_.reset(); }
  void ForgetQuietly() && {
    outcome().quiet = true;
    outcome_.reset();
  }

  // Used by co_await.
  void Watch(detail::Coroutine* waiter) {
    if (outcome_) outcome_->waiter = waiter;
  }

 private:
  detail::OutcomeOf<T>& outcome() const {
    if (!outcome_) throw std::logic_error("the task has already been consumed");
    return *outcome_;
  }

  std::shared_ptr<detail::OutcomeOf<T>> outcome_;
};

// Completes a Task from a callback. Copies share the one task; only the first completion counts, and it resumes the
// waiter before it returns. Main thread only: another thread may move a source around, but completes it by posting to
// the MainThreadQueue.
template <class T = void>
class TaskSource {
 public:
  // To be called once.
  Task<T> task() const { return Task<T>(outcome_); }

  void Resolve(detail::Stored<T> value = {}) const {
    if (outcome_->done) return;
    outcome_->value.emplace(std::move(value));
    Finish();
  }
  void Reject(const std::exception_ptr& error) const {
    if (outcome_->done) return;
    outcome_->error = error;
    Finish();
  }

 private:
  // The waiter may destroy this source, so the outcome is held meanwhile.
  void Finish() const { std::shared_ptr(outcome_)->Finish(); }

  std::shared_ptr<detail::OutcomeOf<T>> outcome_ = std::make_shared<detail::OutcomeOf<T>>();
};

namespace detail {

template <class T>
class TaskPromiseBase : public Coroutine {
 public:
  template <class... Parameters>
  explicit TaskPromiseBase(const Parameters&... parameters)
      : Coroutine(std::make_shared<OutcomeOf<T>>(), OwnerAmong(parameters...)) {
    outcome()->pure_wait = (std::same_as<Parameters, PureWait> || ...);
  }

  Task<T> get_return_object() {
    Bind(std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this)), /*running=*/true);
    StopIfOwnerIsGone();
    return Task<T>(std::static_pointer_cast<OutcomeOf<T>>(outcome()));
  }
  std::suspend_never initial_suspend() noexcept { return {}; }
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
 public:
  using TaskPromiseBase<T>::TaskPromiseBase;
  void return_value(T value) { static_cast<OutcomeOf<T>&>(*this->outcome()).value.emplace(std::move(value)); }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
 public:
  using TaskPromiseBase::TaskPromiseBase;
  void return_void() {}
};

}  // namespace detail
}  // namespace storyshell
