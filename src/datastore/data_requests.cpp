// The requests of DataManager for whole records, and its forwards to the SDK.

#include <utility>

#include "datastore/base_data.h"
#include "datastore/data_manager.h"
#include "sdk/game_server_sdk.h"
#include "sdk/request_checks.h"

namespace storyshell {
namespace {

// The number of tries for RefreshGlobalData and SubmitGlobalData. SetGlobalData and
// SetGlobalDataHttp pass on the caller's `max` instead.
constexpr int kTries = 3;

GameServerSdk& Sdk() { return GameServerSdk::instance(); }

// Puts the role token into the request, then runs the SDK operation that the member pointer
// selects. `Result` is deduced from that operation, so the same helper serves text, bool and
// integer results. It is a coroutine, so an exception from either step surfaces when the caller
// awaits the task.
template <class Result>
Task<Result> WithRoleToken(Task<Result> (GameServerSdk::*operation)(JsonRef), JsonRef json) {
  AddRoleToken(json);
  co_return co_await (Sdk().*operation)(std::move(json));
}

// With the key "Bag" and the content {"x":1}, the request is
// {"bizFields":"Bag","bizContent":{"x":1}}.
JsonRef InitRequest(std::string key, const JsonRef& content) {
  return JsonRef::Object({{"bizFields", std::move(key)}, {"bizContent", content.ValueOrNull()}});
}

// Takes the first element of the "response" array and ignores later ones, since the caller asks
// for a single key. A reply without "response", or with an empty array, gives null.
JsonRef FirstRecordOf(std::string_view text) {
  const Json reply = ParseJsonObject(text);
  if (!reply.contains("response")) return nullptr;
  const Json& records = ArrayMember(reply, "response");
  return records.empty() ? nullptr : JsonRef(AsObject(records.front(), "the record"));
}

}  // namespace

// The same singleton as DataManager::instance(), seen through its base, for callers that need just
// the cache.
RecordCache& Records() { return DataManager::instance(); }

// Narrows the cache's object to BaseData and gives null when it is of another type. The qualified
// call is needed: this method hides the base's, so an unqualified one would call itself without
// end.
std::shared_ptr<BaseData> DataManager::GetBaseData(const std::string& key) const {
  return std::dynamic_pointer_cast<BaseData>(RecordCache::GetBaseData(key));
}

Task<JsonRef> DataManager::GetStorageDataAsync(NullableText key) {
  if (!key) co_return nullptr;
  // A hit ends here without a request, so a change made elsewhere on the server stays unseen until
  // something updates the cache.
  JsonRef record = Get(*key);
  if (record) co_return record;

  const Reply reply = co_await GameServerApi::Transport(UseWebSocket)
                          .GetGlobalParamAsyncApi(JsonRef::Object({{"bizFields", *key}, {"sKey", RoleToken()}}));
  // `record` is assigned only after FirstRecordOf has returned, so a malformed reply leaves it
  // null. Nothing is then cached, and the next call asks the server again.
  if (!IsNullOrEmpty(reply)) LogExceptions([&] { record = FirstRecordOf(*reply); });
  if (record) Add(*key, record);
  co_return record;
}

Task<NullableText> DataManager::InitData(std::string key, JsonRef json) {
  return Sdk().InitGlobalDataAsync(InitRequest(std::move(key), json));
}

Task<NullableText> DataManager::InitDataHttp(std::string key, JsonRef json) {
  return Sdk().InitGlobalDataHttpAsync(InitRequest(std::move(key), json));
}

Task<NullableText> DataManager::InitGlobalData(JsonRef json) { return Sdk().InitGlobalDataAsync(std::move(json)); }

Task<JsonRef> DataManager::RefreshGlobalData(JsonRef json) {
  return Sdk().RefreshGlobalDataAsync(std::move(json), kTries);
}

Task<NullableText> DataManager::SubmitGlobalData(JsonRef json) {
  return Sdk().UpdateGlobalDataWithoutDataVersionAsync(std::move(json), kTries);
}

Task<NullableText> DataManager::SetGlobalData(JsonRef json, int max) {
  return Sdk().UpdateGlobalDataWithDataVersionAsync(std::move(json), max);
}

Task<NullableText> DataManager::SetGlobalDataHttp(JsonRef json, int max) {
  return Sdk().UpdateGlobalDataWithDataVersionHttpAsync(std::move(json), max);
}

Task<NullableText> DataManager::BatchGetGlobalParam(JsonRef json, HttpCallBack /*callback*/) {
  return WithRoleToken(&GameServerSdk::BatchGetGlobalParamAsync, std::move(json));
}

Task<NullableText> DataManager::BatchInitGlobalDataAsync(JsonRef json, HttpCallBack /*callback*/) {
  return WithRoleToken(&GameServerSdk::BatchInitGlobalDataAsync, std::move(json));
}

Task<NullableText> DataManager::BatchUpdateGlobalParamAsync(JsonRef json, HttpCallBack /*callback*/) {
  return WithRoleToken(&GameServerSdk::BatchUpdateGlobalParamAsync, std::move(json));
}

Task<bool> DataManager::DeductGoldCoinAsync(JsonRef json) {
  return WithRoleToken(&GameServerSdk::DeductGoldCoinAsync, std::move(json));
}

Task<std::int32_t> DataManager::GetGoldCoinAsync(JsonRef json) {
  return WithRoleToken(&GameServerSdk::GetGoldCoinAsync, std::move(json));
}

}  // namespace storyshell
