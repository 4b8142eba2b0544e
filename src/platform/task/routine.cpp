/*
 * Reaches a routine through a weak reference to its outcome, whose producer is null once the
 * coroutine has ended or been stopped, so that one lookup tells both whether it lives and what to
 * resume or stop.
 */
#include "platform/task/routine.h"

#include "platform/log/log.h"
#include "platform/task/waits.h"

namespace storyshell {
namespace {

detail::Coroutine* ProducerOf(const std::weak_ptr<detail::Outcome>& weak) {
  const auto outcome = weak.lock();
  return outcome ? outcome->producer : nullptr;
}

}  // namespace

RoutineHandle::operator bool() const { return ProducerOf(outcome_) != nullptr; }

void RoutineHandle::Stop() const {
  if (detail::Coroutine* routine = ProducerOf(outcome_)) routine->Stop();
}

Task<> RoutineHandle::Ended() const {
  return WaitUntil([routine = *this] { return !routine; });
}

Routine Routine::promise_type::get_return_object() {
  Bind(std::coroutine_handle<promise_type>::from_promise(*this), /*running=*/false);
  return Routine(outcome());
}

void Routine::promise_type::unhandled_exception() { EngineLog::Exception(std::current_exception()); }

void Routine::Start() && {
  // Emptying outcome_ first keeps this object's destructor from stopping the routine it started.
  if (detail::Coroutine* routine = ProducerOf(std::exchange(outcome_, {}))) routine->Resume();
}

}  // namespace storyshell
