#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "net/game_server_api.h"
#include "platform/log/log.h"

// What the operations of GameServerSdk are built from.
namespace storyshell::sdk {

using Send = std::function<Task<Reply>(JsonRef request)>;

// The transport that GameServerSdk::UseWebSocket names at this moment.
GameServerApi& CurrentTransport();
Send BySwitch(const Endpoint& endpoint);
Send OverHttp(const Endpoint& endpoint);

// What follows "Retrying due to errorCode != 0. Retry count: N", if that is written at all.
enum class RefusalWarning { kPlain, kWithKey, kWithRequest, kNone };
enum class Next { kTryAgain, kGiveUp };

struct RetryPlan {
  std::string name;
  Send send;
  int tries = 3;

  bool logs_reply = false;
  RefusalWarning refusal_warning = RefusalWarning::kPlain;
  // No reply is an error on the last try; before that, it is a warning or nothing.
  bool warns_of_silence = false;
  // Takes the place of NoReplyLine.
  std::function<std::string(const Json& request)> no_reply_line;

  // After an "errorCode" other than 0. May change the request for the next try.
  std::function<Next(const Json& reply, bool last_try)> on_refusal;
  // After no reply to the last try, and at once when there is no try.
  std::function<void()> on_last_silence;
};

// Sends `request` until a reply has "errorCode" 0, and yields that reply; null when the tries are used up. Every failed
// try, the last one too, is followed by a wait. A malformed reply or an error in a hook fails the task at once.
Task<JsonRef> Retry(RetryPlan plan, JsonRef request);

// Retry, and then `on_success(reply)`. Its error goes to the exception log: the server has done its part, so there is
// no further try. That error, like running out of tries, yields null or zero.
template <class OnSuccess, class Result = std::invoke_result_t<OnSuccess&, const JsonRef&>>
Task<Result> RetryThen(RetryPlan plan, JsonRef request, OnSuccess on_success) {
  Result result{};
  if (const JsonRef reply = co_await Retry(std::move(plan), std::move(request))) {
    LogExceptions([&] { result = on_success(reply); });
  }
  co_return result;
}

std::string NoReplyLine(std::string_view name, const Json& request);
// The reply's "errorCode" is 0. Throws when it has none.
bool Succeeded(const Json& reply);

}  // namespace storyshell::sdk
