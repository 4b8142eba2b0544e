// The operations of GameServerSdk that are not about one record: the session, ids, notices, time, coins and the like.

#include <utility>

#include "bootstrap/url_manager.h"
#include "net/http_manager.h"
#include "platform/json/json_record.h"
#include "platform/log/masking.h"
#include "records/record_cache.h"
#include "sdk/game_server_sdk.h"
#include "sdk/request_checks.h"
#include "sdk/retry_loop.h"

namespace storyshell {
namespace {

using namespace sdk;

JsonRef TokenOnly() { return JsonRef::Object({{"sKey", RoleToken()}}); }

JsonRef LoggedReply(const JsonRef& reply) {
  Logger::Log("update response", reply);
  return reply;
}

// For the operations to which no reply is an error.
Json ParseReply(const Reply& reply) {
  if (IsNullOrEmpty(reply)) throw std::runtime_error("the game server did not reply");
  return ParseJsonObject(*reply);
}

std::string ResponseText(const Reply& reply) { return ToText(Member(ParseReply(reply), "response")); }

void LogRefusal(const Json& reply) { Logger::LogError(MemberOrNull(reply, "errorMessage")); }

// A token reply, fit for the log. Nothing marks the token as one there, so the log could not find it by itself.
std::string WithResponseMasked(const Reply& reply) {
  try {
    Json parsed = ParseReply(reply);
    if (HasText(parsed, "response")) parsed["response"] = Mask(ToText(parsed["response"]));
    return ToCompact(parsed);
  } catch (const std::runtime_error&) {
    return Mask(reply.value_or(""));
  }
}

}  // namespace

void GameServerSdk::initSdk(NullableText token, NullableText env) {
  Records().AddKeyValue(kRoleTokenKey, std::move(token));
  Records().AddKeyValue("PROD", std::move(env));
}

Task<JsonRef> GameServerSdk::GetDataVersionAsync(JsonRef json) {
  Authorise(json);
  co_return co_await RetryThen({.name = "GetDataVersionAsync", .send = BySwitch(endpoint::kGetDataVersion)}, json,
                               LoggedReply);
}

Task<JsonRef> GameServerSdk::GetGenerateIdAsync(JsonRef json) {
  Authorise(json);
  if (!HasText(*json, "generateCount")) json["generateCount"] = 1;
  co_return co_await RetryThen({.name = "GetGenerateIdAsync", .send = BySwitch(endpoint::kGetGenerateId)}, json,
                               LoggedReply);
}

Task<NullableText> GameServerSdk::SendNotifyAsync(JsonRef json) {
  Authorise(json, {check::kTargets, check::kNotice});
  co_return co_await RetryThen({.name = "SendNotifyAsync", .send = BySwitch(endpoint::kSendNotify)}, json,
                               [](const JsonRef& reply) -> NullableText { return ToText(reply); });
}

Task<NullableText> GameServerSdk::getServerTimeAsync() {
  const JsonRef json = JsonRef::Object();
  Authorise(json);
  co_return co_await RetryThen({.name = "getServerTimeAsync", .send = BySwitch(endpoint::kGetServerTime)}, json,
                               [](const JsonRef& reply) -> NullableText {
                                 Logger::Log("getServerTimeAsync", reply);
                                 return ToText(reply);
                               });
}

void GameServerSdk::getServerTime(HttpCallBack /*callback*/) {
  const JsonRef json = JsonRef::Object();
  Authorise(json);
  CurrentTransport().GetServerTimeAsyncApi(json).ForgetQuietly();
}

Task<std::int32_t> GameServerSdk::GetGoldCoinAsync(JsonRef json) {
  Require(*json, {check::kToken});
  RetryPlan plan{.name = "GetGoldCoinAsync",
                 .send = BySwitch(endpoint::kGetGoldCoin),
                 .tries = 1,
                 .logs_reply = true,
                 .refusal_warning = RefusalWarning::kNone,
                 .on_refusal = [](const Json& reply, bool /*last_try*/) {
                   LogRefusal(reply);
                   return Next::kTryAgain;
                 }};
  co_return co_await RetryThen(std::move(plan), json,
                               [](const JsonRef& reply) { return ToInt32(Member(*reply, "response")); });
}

Task<bool> GameServerSdk::DeductGoldCoinAsync(JsonRef json) {
  const Reply text = co_await CurrentTransport().DeductGoldCoinAsync(json);
  if (IsNullOrEmpty(text)) {
    Logger::LogError(NoReplyLine("DeductGoldCoinAsync", *json));
    co_return false;
  }
  const JsonRef reply = LoggedReply(JsonRef(ParseJsonObject(*text)));
  bool deducted = false;
  if (Succeeded(*reply)) {
    LogExceptions([&] { deducted = ToBool(Member(*reply, "response")); });
  } else {
    LogRefusal(*reply);
  }
  co_return deducted;
}

Task<NullableText> GameServerSdk::GetAllDataAsync(JsonRef json) {
  return CurrentTransport().GetAllDataAsyncApi(std::move(json));
}

Task<JsonRef> GameServerSdk::GetSdkPlayerList(int /*maxRetries*/) {
  const Json reply = ParseReply(co_await CurrentTransport().GetSdkPlayerListAsyncApi(TokenOnly()));
  const Json& response = ObjectMember(reply, "response");
  const Json& players = MemberOrNull(response, "sdkPlayerList");
  co_return JsonRef::Object({{"simulateFlag", MemberOrNull(response, "simulateFlag")},
                             {"sdkPlayerList", players.is_array() ? players : Json()}});
}

Task<NullableText> GameServerSdk::ClearAllAsync(int /*maxRetries*/) {
  TextMap clear_request{{"sKey", RoleToken()}};
  try {
    const JsonRef versions = co_await GetDataVersionAsync(TokenOnly());
    if (const Json& records = MemberOrNull(*versions, "response"); records.is_array()) {
      for (const Json& record : records) {
        const std::string key = ToText(Member(record, "bizFields"));
        Logger::Log("dataVersion ", MemberOrNull(record, "dataVersion"), " bizFields ", key);
        Records().Remove(key);
      }
    }
    Reply reply = co_await CurrentTransport().ClearAllAsync(clear_request);
    if (IsNullOrEmpty(reply)) throw std::runtime_error("the game server did not reply");
    co_return reply;
  } catch (const std::exception& error) {
    Logger::Log(error.what());
    co_return std::nullopt;
  }
}

Task<NullableText> GameServerSdk::PostFileAsync(std::string /*fileName*/, std::string /*text*/, int /*maxRetries*/) {
  Reply text = co_await CurrentTransport().GetAliyun(TokenOnly());
  Logger::Log("GetAliyun", text);
  const Json reply = ParseReply(text);
  Logger::Log("GetAliyunResponse", Member(reply, "response"));
  const Json& response = ObjectMember(reply, "response");
  Logger::Log("GetAliyunerrorCode", Member(response, "errorCode"));
  if (!Succeeded(response)) co_return text;

  const Json& storage = Member(response, "resultMap");
  Logger::Log("GetAliyunresultMap", storage);
  for (const char* required :
       {"endpoint", "accessKeyId", "accessKeySecret", "bucketName", "uploadPath", "securityToken"}) {
    Member(storage, required);
  }
  co_return std::nullopt;
}

Task<NullableText> GameServerSdk::getSdkTokenAsync(JsonRef json, HttpCallBack /*callback*/) {
  const Reply reply = co_await HttpManager::instance().getSdkTokenAsync(json);
  Logger::Log("getSdkTokenAsync response", [&] { return WithResponseMasked(reply); });
  if (!IsNullOrEmpty(reply)) co_return ResponseText(reply);
  Logger::LogError("getSdkTokenAsync is null", json);
  co_return std::nullopt;
}

Task<std::int32_t> GameServerSdk::JoinRoom(HttpCallBack /*callback*/) {
  const JsonRef json = JsonRef::Object({{"gameId", ToJson(UrlManager::instance().GetToken("project_id"))}});
  for (const char* key : {"userId", "roomId", "token"}) json[key] = ToJson(Records().GetKeyValue(key));
  const Reply reply = co_await HttpManager::instance().JoinRoom(json);
  Logger::Log("JoinRoom response", reply);
  if (!IsNullOrEmpty(reply)) co_return ResponseText(reply) == "1" ? 1 : 0;
  Logger::LogError("JoinRoom is null", json);
  co_return 0;
}

Task<NullableText> GameServerSdk::AddErrorMsgAsync(std::string errorMsg) {
  const JsonRef json = JsonRef::Object({{"errorMsg", std::move(errorMsg)}});
  const Reply reply = co_await HttpManager::instance().AddErrorMsgAsync(json);
  Logger::Log("AddErrorMsgAsync response", reply);
  if (!IsNullOrEmpty(reply)) co_return ResponseText(reply);
  Logger::LogWarning("AddErrorMsgAsync is null", json);
  co_return std::nullopt;
}

void GameServerSdk::test() { AddErrorMsgAsync("test").ForgetQuietly(); }

std::runtime_error GameServerSdk::ErrorFn(std::int32_t code, const std::string& methodName) {
  const std::string message = Concat("Error ", code, ": ", methodName);
  AddErrorMsgAsync("ErrorFn " + message).ForgetQuietly();
  return std::runtime_error(message);
}

}  // namespace storyshell
