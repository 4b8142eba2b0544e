#pragma once

#include <memory>
#include <utility>

#include "platform/task/task.h"

namespace storyshell {

// Refers to a started routine without owning it. Null by default, and false once the routine has ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::Outcome> outcome) : outcome_(std::move(outcome)) {}

  explicit operator bool() const;
  // The routine takes no further step. Called from inside the routine, it runs on to its next wait and ends there.
  void Stop() const;
  // Waits until the routine has finished or has been stopped.
  Task<> Ended() const;

 private:
  std::weak_ptr<detail::Outcome> outcome_;
};

// A timed routine: a coroutine that does nothing until Component::StartRoutine runs it, and that ends with that
// component. It can co_await any Task. An error ends it and goes to the exception log.
class [[nodiscard]] Routine {
 public:
  class promise_type : public detail::Coroutine {
   public:
    explicit promise_type(const auto&... parameters)
        : Coroutine(std::make_shared<detail::Outcome>(), OwnerAmong(parameters...)) {}

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine(Routine&&) noexcept = default;
  Routine& operator=(Routine&&) = delete;
  ~Routine() { handle().Stop(); }

 private:
  friend class Component;

  explicit Routine(std::weak_ptr<detail::Outcome> outcome) : outcome_(std::move(outcome)) {}
  RoutineHandle handle() const { return RoutineHandle(outcome_); }
  void Start() &&;

  std::weak_ptr<detail::Outcome> outcome_;
};

}  // namespace storyshell
