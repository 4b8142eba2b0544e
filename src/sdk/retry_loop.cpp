#include "sdk/retry_loop.h"

#include <utility>

#include "bootstrap/logger.h"
#include "platform/task/waits.h"
#include "sdk/game_server_sdk.h"

namespace storyshell::sdk {
namespace {

constexpr std::chrono::milliseconds kPauseAfterFailedTry(100);

void ReportSilence(const RetryPlan& plan, const Json& request, bool last_try) {
  const auto line = [&] { return plan.no_reply_line ? plan.no_reply_line(request) : NoReplyLine(plan.name, request); };
  if (last_try) {
    Logger::LogError(line);
    if (plan.on_last_silence) plan.on_last_silence();
  } else if (plan.warns_of_silence) {
    Logger::LogWarning(line);
  }
}

void ReportRefusal(RefusalWarning warning, const Json& request, int attempt) {
  if (warning == RefusalWarning::kNone) return;
  Logger::LogWarning("Retrying due to errorCode != 0. Retry count: ", attempt, [&]() -> std::string {
    if (warning == RefusalWarning::kWithKey) return MemberText(request, "bizFields");
    return warning == RefusalWarning::kWithRequest ? ToText(request) : "";
  });
}

}  // namespace

GameServerApi& CurrentTransport() { return GameServerApi::Transport(GameServerSdk::UseWebSocket); }

Send BySwitch(const Endpoint& endpoint) {
  return [endpoint](JsonRef request) { return CurrentTransport().Call(endpoint, std::move(request)); };
}

Send OverHttp(const Endpoint& endpoint) {
  return [endpoint](JsonRef request) { return GameServerApi::Transport(false).Call(endpoint, std::move(request)); };
}

Task<JsonRef> Retry(RetryPlan plan, JsonRef request) {
  // Nothing is sent, and so nothing can answer.
  if (plan.tries <= 0 && plan.on_last_silence) plan.on_last_silence();
  for (int tried = 0; tried < plan.tries; ++tried) {
    const bool last_try = tried == plan.tries - 1;
    const Reply text = co_await plan.send(request);
    if (IsNullOrEmpty(text)) {
      ReportSilence(plan, *request, last_try);
    } else {
      JsonRef reply(ParseJsonObject(*text));
      if (plan.logs_reply) Logger::Log("update response", reply);
      if (Succeeded(*reply)) co_return reply;
      ReportRefusal(plan.refusal_warning, *request, tried + 1);
      if (plan.on_refusal && plan.on_refusal(*reply, last_try) == Next::kGiveUp) break;
    }
    co_await Delay(kPauseAfterFailedTry);
  }
  co_return nullptr;
}

std::string NoReplyLine(std::string_view name, const Json& request) {
  // The reply would stand between the two blanks.
  return Concat(name, " update response  ", request);
}

bool Succeeded(const Json& reply) { return ToInt32(Member(reply, "errorCode")) == 0; }

}  // namespace storyshell::sdk
