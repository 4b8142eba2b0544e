// The operations of GameServerSdk that read or create records, with no conflict to resolve.

#include <utility>

#include "net/websocket_client.h"
#include "records/record.h"
#include "records/record_cache.h"
#include "sdk/game_server_sdk.h"
#include "sdk/request_checks.h"
#include "sdk/retry_loop.h"

namespace storyshell {
namespace {

using namespace sdk;

// Caches `record` under the "bizFields" of `named`, which is the request or the record itself.
void Cache(const Json& record, const Json& named) {
  Records().Add(ToText(Member(named, "bizFields")), RecordFrom(record));
}

void CacheUnderRequestKey(const Json& reply, const Json& request) {
  const Json& records = MemberOrNull(reply, "response");
  if (!records.is_array()) return;
  for (const Json& record : records) Cache(record, request);
}

// Gives the list.
const Json& CacheUnderOwnKeys(const Json& reply) {
  const Json& records = ArrayMember(reply, "response");
  for (const Json& record : records) Cache(record, record);
  return records;
}

Task<NullableText> InitRecord(RetryPlan plan, JsonRef json) {
  Authorise(json, {check::kFields});
  co_return co_await RetryThen(std::move(plan), json, [](const JsonRef& reply) -> NullableText {
    const Json& record = ObjectMember(*reply, "response");
    Cache(record, record);
    Logger::Log("update response", record);
    return ToText(record);
  });
}

Task<NullableText> ExchangeRecords(std::string name, Endpoint endpoint, JsonRef json) {
  Authorise(json, {check::kParamList});
  co_return co_await RetryThen({.name = std::move(name), .send = BySwitch(endpoint), .logs_reply = true}, json,
                               [](const JsonRef& reply) -> NullableText { return ToText(CacheUnderOwnKeys(*reply)); });
}

// Empty when there is no connection. Creates nothing.
std::string_view SocketState() {
  const WebsocketClient* client = WebsocketClient::Existing();
  return client && client->webSocket ? ToText(client->webSocket->state()) : "";
}

}  // namespace

Task<JsonRef> GameServerSdk::GetGlobalDataAsync(JsonRef json) {
  Authorise(json, {check::kFields});
  if (JsonRef cached = Records().Get(MemberText(*json, "bizFields"))) {
    Logger::Log("GetStorageData ", cached);
    co_return cached;
  }
  co_return co_await RetryThen({.name = "GetGlobalDataAsync", .send = BySwitch(endpoint::kGetGlobalParam)}, json,
                               [json](const JsonRef& reply) {
                                 CacheUnderRequestKey(*reply, *json);
                                 Logger::Log("GetStorageData ", reply);
                                 return reply;
                               });
}

Task<JsonRef> GameServerSdk::RefreshGlobalDataAsync(JsonRef json, int maxRetries) {
  Authorise(json, {check::kFields});
  const JsonRef reply = co_await Retry(
      {.name = "RefreshGlobalDataAsync", .send = BySwitch(endpoint::kGetGlobalParam), .tries = maxRetries}, json);
  if (!reply) Logger::LogError("refresh 失败", MemberText(*json, "bizFields"));
  co_return reply&& LogExceptions([&] { CacheUnderRequestKey(*reply, *json); }) ? reply : nullptr;
}

Task<NullableText> GameServerSdk::InitGlobalDataAsync(JsonRef json) {
  const auto no_reply_line = [](const Json& request) {
    return Concat("InitGlobalDataAsync response----", SocketState(), "  ", request);
  };
  return InitRecord({.send = BySwitch(endpoint::kInitGlobalData), .no_reply_line = no_reply_line}, std::move(json));
}

Task<NullableText> GameServerSdk::InitGlobalDataHttpAsync(JsonRef json) {
  return InitRecord({.name = "InitGlobalDataHttpAsync", .send = OverHttp(endpoint::kInitGlobalData)}, std::move(json));
}

Task<NullableText> GameServerSdk::BatchInitGlobalDataAsync(JsonRef json) {
  Authorise(json, {check::kParamList});
  co_return co_await RetryThen({.name = "BatchInitGlobalDataAsync", .send = BySwitch(endpoint::kBatchInitGlobal)}, json,
                               [](const JsonRef& reply) -> NullableText {
                                 CacheUnderOwnKeys(*reply);
                                 Logger::Log("update response", reply);
                                 return ToText(reply);
                               });
}

Task<NullableText> GameServerSdk::BatchGetGlobalParamAsync(JsonRef json) {
  return ExchangeRecords("BatchGetGlobalParamAsync", endpoint::kBatchGetGlobal, std::move(json));
}

Task<NullableText> GameServerSdk::BatchUpdateGlobalParamAsync(JsonRef json) {
  return ExchangeRecords("BatchUpdateGlobalParamAsync", endpoint::kBatchUpdateGlobal, std::move(json));
}

Task<NullableText> GameServerSdk::BatchUpdateGlobalIntegerParamAsync(JsonRef json) {
  Authorise(json);
  RetryPlan plan{.name = "BatchUpdateGlobalIntegerParamAsync",
                 .send = BySwitch(endpoint::kBatchUpdateGlobalIntegerParam),
                 .tries = 1,
                 .logs_reply = true};
  co_return co_await RetryThen(std::move(plan), json, [json](const JsonRef& reply) -> NullableText {
    const Json& record = ObjectMember(*reply, "response");
    Cache(record, *json);
    return ToText(record);
  });
}

}  // namespace storyshell
