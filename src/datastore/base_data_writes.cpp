// The requests of a data object for places inside a record, for batches, coins and notices.

#include "datastore/base_data.h"
#include "datastore/data_manager.h"
#include "platform/log/masking.h"
#include "sdk/game_server_sdk.h"

namespace storyshell {
namespace {

using Param = GameServerReqParam;

// Goes with the value and batch writes; RemoveProperty and the array edits hand the store no
// count.
constexpr int kTries = 3;

DataManager& Store() { return DataManager::instance(); }

// A path names its record by what stands before its first dot, so a path that begins with a key holding a dot (the key
// followed by a dot, a bracket or nothing) would land in another record than that key's. Such a path is refused; every
// other one goes where it says.
void RequireReaches(const std::string& record_key, std::string_view path) {
  // The min keeps substr from throwing when the path is shorter than the key; starts_with is then
  // false, so the empty rest refuses nothing. With the key "a.b", the paths "a.b", "a.b.c" and
  // "a.b[0]" are refused, while "a.bc" leaves the rest "c" and passes.
  const std::string_view rest = path.substr(std::min(record_key.size(), path.size()));
  const bool begins_with_key = path.starts_with(record_key) && (rest.empty() || rest[0] == '.' || rest[0] == '[');
  if (begins_with_key && record_key.find('.') != std::string::npos) {
    throw std::invalid_argument(
        Concat("Error: the record key \"", record_key, "\" holds a \".\", so a path cannot name it; edit it whole."));
  }
}

// The same for each path of a batch; what is not a batch is left for the data store to refuse.
void RequireEachReaches(const std::string& record_key, const JsonRef& batch) {
  // Iterating an array would hand over its indices as if they were paths, hence the test for an
  // object.
  if (!batch || !batch->is_object()) return;
  // The first path that cannot be reached throws, which refuses the batch as a whole.
  for (const auto& [path, value] : batch->items()) RequireReaches(record_key, path);
}

// The path without its record key; a path without a dot has none.
std::string ContentKey(std::string_view property) { return std::string(property.substr(property.find('.') + 1)); }

// The content key of `item` is the path after its first dot.
Task<NullableText> UpdateOnServer(std::string record_key, std::string property, const char* list, auto item) {
  // The key and the path are taken by value because the coroutine can outlive the caller's
  // strings. The check stands in here, not in the plain functions that call this, so that its
  // exception ends up in the task.
  RequireReaches(record_key, property);
  // "bizFields" alone picks the record: for the object "Bag", the path "Other.items.gold" changes
  // items.gold in "Bag".
  co_return co_await Store().BatchSetGlobalValueWithCondition(
      JsonRef::Object({{list, Json::array({ToJson(item)})}, {"bizFields", record_key}}));
}

JsonRef ListRequest(const std::vector<Param::FreshParamVo>& list) {
  return JsonRef::Object({{"paramList", ToJson(list)}});
}

}  // namespace

// Throws for a refused path, so callers are coroutines that build the request in their own body,
// where the exception becomes the task's. Members of `more` are merged last and would replace
// those of the same name.
JsonRef BaseData::PathEdit(std::string_view property, Json::initializer_list_t more) const {
  RequireReaches(key, property);
  JsonRef request = Request({{"key", property}});
  request->update(Json::object(more));
  return request;
}

// The caller's characters behind `property` must last until PathEdit has copied them into the
// request, which happens before the store is awaited.
Task<NullableText> BaseData::SetProperty(std::string_view property, JsonRef value) {
  co_return co_await Store().SetGlobalObjectValue(PathEdit(property, {{"bizContentValue", value.ValueOrNull()}}),
                                                  kTries);
}

Task<NullableText> BaseData::SetPropertyValue(std::string property, Json value) {
  co_return co_await Store().SetGlobalValue(PathEdit(property, {{"bizContentValue", std::move(value)}}), kTries);
}

Task<NullableText> BaseData::RemoveProperty(std::string property) {
  co_return co_await Store().DeleteGlobalValue(PathEdit(property));
}

Task<NullableText> BaseData::ArrayPush(std::string property, JsonRef value) {
  co_return co_await Store().AddArrayGlobalData(PathEdit(property, {{"bizContentValue", value.ValueOrNull()}}),
                                                SdkUtils::kAppend);
}

// Differs from ArrayPush in the position alone: 0 is the front, kAppend the end.
Task<NullableText> BaseData::ArrayUnshift(std::string property, JsonRef value) {
  co_return co_await Store().AddArrayGlobalData(PathEdit(property, {{"bizContentValue", value.ValueOrNull()}}), 0);
}

Task<NullableText> BaseData::ArrayRemove(std::string property, std::int32_t index) {
  co_return co_await Store().RemoveArrayGlobalData(PathEdit(property), index);
}

Task<NullableText> BaseData::ArrayRemoveMatching(std::string property, ElementMatch match) {
  co_return co_await Store().RemoveMatchingGlobalData(PathEdit(property), std::move(match));
}

Task<NullableText> BaseData::SetProperty(std::string_view property, NullableText value) {
  return UpdateOnServer(key, std::string(property), "stringParamList",
                        Param::FreshSdkStringParamPo{ContentKey(property), std::move(value)});
}

// The number travels as decimal text in the item type used for strings, and the list's name tells
// the two apart: 7 is sent as "7" under "setIntegerParamList".
Task<NullableText> BaseData::SetProperty(std::string_view property, std::int32_t value) {
  return UpdateOnServer(key, std::string(property), "setIntegerParamList",
                        Param::FreshSdkStringParamPo{ContentKey(property), std::to_string(value)});
}

Task<NullableText> BaseData::incProperty(std::string_view property, std::int32_t value, std::int32_t maxLimit) {
  return UpdateOnServer(key, std::string(property), "longParamList",
                        Param::FreshSdkLongParamPo{ContentKey(property), value, Param::kAdd, maxLimit});
}

// The amount is sent as given and kSubtract carries the direction: ("Bag.coins", 5, 0) becomes
// {"coins", 5, kSubtract, 0}. The last field is a lower limit here and an upper one in
// incProperty.
Task<NullableText> BaseData::subProperty(std::string_view property, std::int32_t value, std::int32_t minLimit) {
  return UpdateOnServer(key, std::string(property), "longParamList",
                        Param::FreshSdkLongParamPo{ContentKey(property), value, Param::kSubtract, minLimit});
}

// The request goes on as it is, so the caller puts in the lists and the "bizFields" that
// UpdateOnServer would add.
Task<NullableText> BaseData::SetMulPropertyWithCondition(JsonRef json) {
  return Store().BatchSetGlobalValueWithCondition(std::move(json));
}

Task<NullableText> BaseData::SetMulProperty(JsonRef json) { return SetProperty(std::move(json), kTries); }

Task<NullableText> BaseData::SetProperty(JsonRef json, int maxRetries) {
  RequireEachReaches(key, json);
  co_return co_await Store().BatchSetGlobalValue(std::move(json), maxRetries);
}

Task<NullableText> BaseData::SetProperty(JsonRef json, std::string record_key, int maxRetries) {
  // A new object, because `json` is a handle and prefixing in place would change the caller's
  // batch. With the key "Bag", {"items.gold": 1} becomes {"Bag.items.gold": 1}.
  const JsonRef prefixed = JsonRef::Object();
  for (const auto& [path, value] : AsObject(*json, "the batch").items())
    prefixed[Concat(record_key, '.', path)] = value;
  // Checked after prefixing, when each path begins with the key and a dot, so a key that holds a
  // dot refuses any batch that is not empty.
  RequireEachReaches(record_key, prefixed);
  co_return co_await Store().BatchSetGlobalValueNew(prefixed, maxRetries);
}

// The paths name the record written, which need not be this object's. Forget lets the task go, so
// the caller learns no result.
void BaseData::test() {
  SetProperty(JsonRef::Object({{"Global27talkData1.task", "1"}, {"Global27talkData1.type", "4"}}), kTries).Forget();
}

Task<NullableText> BaseData::BatchGetGlobalParam(const ParamList& paramList) {
  return Store().BatchGetGlobalParam(ListRequest(paramList));
}

Task<NullableText> BaseData::BatchInitGlobalDataAsync(const ParamList& paramList) {
  return Store().BatchInitGlobalDataAsync(ListRequest(paramList));
}

Task<NullableText> BaseData::BatchUpdateGlobalParamAsync(const ParamList& paramList) {
  return Store().BatchUpdateGlobalParamAsync(ListRequest(paramList));
}

// The request holds the amount alone, neither this object's key nor its sKey.
Task<bool> BaseData::DeductGoldCoinAsync(std::int64_t number) {
  return Store().DeductGoldCoinAsync(JsonRef::Object({{"number", number}}));
}

Task<std::int32_t> BaseData::GetGoldCoinAsync() { return Store().GetGoldCoinAsync(JsonRef::Object()); }

Task<> BaseData::SendMessage(NullableText skey, NullableText target, NullableText noticeContent) {
  // Null is ruled out before the token is dereferenced below.
  if (!target) co_return Logger::Log("对方的token为null");
  if (target->empty()) co_return Logger::Log("对方的token为空");
  // Only empty text stops here: a null noticeContent does not equal "" and is sent as null. The
  // token is masked for the log.
  if (noticeContent == "") co_return Logger::Log("消息内容为空", Mask(*target));
  // The initializers follow the order in which MySendMessage declares its fields. The parameters
  // are moved from here, so checks and logging come before.
  const MySendMessage notice{std::move(skey), std::move(target), std::move(noticeContent)};
  co_await GameServerSdk::instance().SendNotifyAsync(JsonRef(ToJson(notice)));
}

}  // namespace storyshell
