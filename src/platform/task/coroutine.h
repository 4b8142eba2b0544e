#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/ownership.h"

// The machinery under Task and Routine. Main thread only.
namespace storyshell::detail {

class Coroutine;

// A coroutine with a parameter of this type does nothing but wait, and so ends when its Task is dropped.
struct PureWait {};

// What a task and whoever completes it share.
struct Outcome {
  Outcome() = default;
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  // An error that nobody took goes to the error log.
  ~Outcome();

  // Marks the outcome done and resumes whoever waits for it.
  void Finish();

  bool done = false;
  bool quiet = false;             // an error that nobody takes is dropped
  bool pure_wait = false;         // see PureWait
  std::exception_ptr error;       // until it is taken
  Coroutine* producer = nullptr;  // while there is one
  Coroutine* waiter = nullptr;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct OutcomeOf : Outcome {
  std::optional<Stored<T>> value;
};

// Something a coroutine can wait for. Watch(coroutine) asks to be resumed once; Watch(nullptr) takes that back.
template <class W>
concept Waitable = requires(W wait, Coroutine* coroutine) {
  { wait.done() } -> std::same_as<bool>;
  wait.Watch(coroutine);
  wait.Take();
};

// The base of every promise type. A coroutine owns itself: it is destroyed when it finishes or is stopped.
class Coroutine {
 public:
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;

  // While one of these exists, a suspended coroutine that is stopped stays in memory. It is never resumed.
  class DestructionPostponed {
   public:
    DestructionPostponed();
    DestructionPostponed(const DestructionPostponed&) = delete;
    DestructionPostponed& operator=(const DestructionPostponed&) = delete;
    ~DestructionPostponed();
  };

  // An object without an owner is refused here, before there is a frame. Were a promise's constructor to throw, clang
  // 19 would read the frame after freeing it.
  static void* operator new(std::size_t size, const auto&... parameters) {
    OwnerAmong(parameters...);
    return ::operator new(size);
  }
  static void operator delete(void* frame) { ::operator delete(frame); }

  void Resume();
  // Destroys the coroutine: at once if it is suspended, else when it reaches its next wait.
  void Stop();
  // Destroys every suspended coroutine without resuming it.
  static void StopAll();

  template <class W>
    requires Waitable<std::remove_reference_t<W>>
  auto await_transform(W&& wait) {
    return Awaiter<std::remove_reference_t<W>>{
        *this, std::move(wait)};  // NOLINT(bugprone-move-forwarding-reference): waiting consumes
  }
  auto final_suspend() noexcept { return FinalAwaiter{*this}; }
  void unhandled_exception() { outcome_->error = std::current_exception(); }

 protected:
  // The SharedObject that a member coroutine was called on, if it was; null when that is being destroyed. Holding it is
  // what keeps `this` valid across every wait.
  using Owner = std::optional<std::shared_ptr<const void>>;

  Coroutine(std::shared_ptr<Outcome> outcome, Owner owner);
  ~Coroutine();

  static Owner OwnerAmong(const auto&... /*parameters*/) { return std::nullopt; }
  static Owner OwnerAmong(const SharedObject auto& first, const auto&... /*rest*/) { return OwnerOf(first).lock(); }
  // For a coroutine that is about to run: it must not outlast a destructor that started it.
  void StopIfOwnerIsGone();

  void Bind(std::coroutine_handle<> handle, bool running) {
    handle_ = handle;
    running_ = running;
  }
  const std::shared_ptr<Outcome>& outcome() const { return outcome_; }

 private:
  template <class W>
  struct Awaiter {
    Coroutine& coroutine;
    W wait;

    ~Awaiter() { wait.Watch(nullptr); }
    bool await_ready() const { return wait.done() && !coroutine.stopping_; }
    void await_suspend(std::coroutine_handle<> self) {
      if (coroutine.stopping_) return self.destroy();
      coroutine.running_ = false;
      wait.Watch(&coroutine);
    }
    auto await_resume() { return wait.Take(); }
  };

  // Hands over to the waiter by a jump, so that a chain of any length unwinds in constant stack.
  struct FinalAwaiter {
    Coroutine& coroutine;

    bool await_ready() const noexcept;
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) const noexcept;
    void await_resume() const noexcept {}
  };

  std::shared_ptr<Outcome> outcome_;
  Owner owner_;
  std::coroutine_handle<> handle_;
  bool running_ = true;
  bool stopping_ = false;
  Coroutine* older_ = nullptr;  // all live coroutines form one list
  Coroutine* newer_ = nullptr;
};

}  // namespace storyshell::detail
