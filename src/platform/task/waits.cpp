#include "platform/task/waits.h"

#include "platform/engine.h"
#include "platform/task/scheduler.h"

namespace storyshell {
namespace {

Task<> Sleep(detail::PureWait /*tag*/, Duration duration) {
  Engine& engine = Engine::Current();
  const Duration now = engine.time().scaled();
  co_await engine.scheduler().Until(now + std::clamp(duration, Duration::zero(), Duration::max() - now));
}

// The condition may stop the coroutine that waits for it, and go on using that one's locals.
bool Holds(const std::function<bool()>& condition) {
  const detail::Coroutine::DestructionPostponed until_it_returns;
  return condition();
}

Task<> Poll(detail::PureWait /*tag*/, std::function<bool()> condition) {
  while (!Holds(condition)) co_await Engine::Current().scheduler().NextFrame();
}

}  // namespace

Task<> Delay(Duration duration) { return Sleep({}, duration); }

Task<> WaitUntil(std::function<bool()> condition) { return Poll({}, std::move(condition)); }

}  // namespace storyshell
