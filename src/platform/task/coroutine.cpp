/*
 * Links every live coroutine into one list and decides when a frame may be destroyed. Stop
 * destroys a suspended frame or postpones that, while a running one goes on to its next wait and
 * is destroyed there. At its end, a coroutine marks its outcome done, and its waiter goes on. The
 * globals have no lock, so all of this must stay on one thread.
 */
#include "platform/task/coroutine.h"

#include <vector>

#include "platform/log/log.h"

namespace storyshell::detail {
namespace {

Coroutine* newest = nullptr;
int postponements = 0;
std::vector<std::coroutine_handle<>> postponed;

}  // namespace

Outcome::~Outcome() {
  if (error && !quiet) EngineLog::Error(MessageOf(error));
}

void Outcome::Finish() {
  done = true;
  if (waiter) std::exchange(waiter, nullptr)->Resume();
}

Coroutine::Coroutine(std::shared_ptr<Outcome> outcome, Owner owner)
    : outcome_(std::move(outcome)), owner_(std::move(owner)), older_(std::exchange(newest, this)) {
  outcome_->producer = this;
  if (older_) older_->newer_ = this;
}

Coroutine::~Coroutine() {
  outcome_->producer = nullptr;
  if (older_) older_->newer_ = newer_;
  (newer_ ? newer_->older_ : newest) = older_;
}

Coroutine::DestructionPostponed::DestructionPostponed() { ++postponements; }

Coroutine::DestructionPostponed::~DestructionPostponed() {
  if (--postponements > 0) return;
  // The list is emptied first, since a destructor run here may postpone others and add to it.
  for (const std::coroutine_handle<> stopped : std::exchange(postponed, {})) stopped.destroy();
}

void Coroutine::Resume() {
  if (stopping_) return;
  running_ = true;
  handle_.resume();
}

void Coroutine::Stop() {
  if (std::exchange(stopping_, true)) return;
  // Cleared at once, so that the coroutine counts as ended even while its frame remains.
  outcome_->producer = nullptr;
  if (running_) return;
  postponements > 0 ? postponed.push_back(handle_) : handle_.destroy();
}

void Coroutine::StopIfOwnerIsGone() {
  if (!owner_ || *owner_) return;
  EngineLog::Error("a member task that a destructor starts ends at its first wait: start it earlier, as in OnDestroy");
  Stop();
}

void Coroutine::StopAll() {
  // All are stopped before any is destroyed, so that no destructor can resume one. A destructor may start new ones.
  while (newest) {
    const DestructionPostponed until_all_are_stopped;
    for (Coroutine* coroutine = newest; coroutine; coroutine = coroutine->older_) coroutine->Stop();
    // Those left are running and end at their next wait; another pass would find the same ones.
    if (postponed.empty()) return;
  }
}

bool Coroutine::FinalAwaiter::await_ready() const noexcept {
  Outcome& outcome = *coroutine.outcome_;
  outcome.done = true;
  outcome.producer = nullptr;
  return outcome.waiter == nullptr;
}

std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(std::coroutine_handle<> self) const noexcept {
  // Held here because destroying the frame also destroys this awaiter and the promise it refers
  // to.
  const std::shared_ptr<Outcome> outcome = coroutine.outcome_;
  self.destroy();  // may take the waiter with it
  Coroutine* waiter = std::exchange(outcome->waiter, nullptr);
  if (!waiter || waiter->stopping_) return std::noop_coroutine();
  waiter->running_ = true;
  return waiter->handle_;
}

}  // namespace storyshell::detail
