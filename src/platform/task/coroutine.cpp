#include "platform/task/coroutine.h"

#include "platform/log/log.h"

namespace storyshell::detail {
namespace {

Coroutine* newest = nullptr;

}  // namespace

Outcome::~Outcome() {
  if (error && !quiet) EngineLog::Error(MessageOf(error));
}

void Outcome::Finish() {
  done = true;
  if (waiter) std::exchange(waiter, nullptr)->Resume();
}

Coroutine::Coroutine(std::shared_ptr<Outcome> outcome, std::shared_ptr<const void> owner)
    : outcome_(std::move(outcome)), owner_(std::move(owner)), older_(std::exchange(newest, this)) {
  outcome_->producer = this;
  if (older_) older_->newer_ = this;
}

Coroutine::~Coroutine() {
  outcome_->producer = nullptr;
  if (older_) older_->newer_ = newer_;
  (newer_ ? newer_->older_ : newest) = older_;
}

void Coroutine::Resume() {
  running_ = true;
  handle_.resume();
}

void Coroutine::Stop() {
  if (std::exchange(stopping_, true)) return;
  outcome_->producer = nullptr;
  if (!running_) handle_.destroy();
}

void Coroutine::StopAll() {
  // Destroying one coroutine may destroy or start others, so the search begins afresh each time.
  for (Coroutine* coroutine = newest; coroutine;) {
    if (coroutine->stopping_) {
      coroutine = coroutine->older_;
    } else {
      coroutine->Stop();
      coroutine = newest;
    }
  }
}

bool Coroutine::FinalAwaiter::await_ready() const noexcept {
  Outcome& outcome = *coroutine.outcome_;
  outcome.done = true;
  outcome.producer = nullptr;
  return outcome.waiter == nullptr;
}

std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(std::coroutine_handle<> self) const noexcept {
  const std::shared_ptr<Outcome> outcome = coroutine.outcome_;
  self.destroy();  // may take the waiter with it
  Coroutine* waiter = std::exchange(outcome->waiter, nullptr);
  if (!waiter) return std::noop_coroutine();
  waiter->running_ = true;
  return waiter->handle_;
}

}  // namespace storyshell::detail
