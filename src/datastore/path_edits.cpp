// The operations of DataManager on one place inside a record.

#include <functional>
#include <optional>
#include <utility>

#include "datastore/data_manager.h"
#include "platform/log/masking.h"
#include "records/record.h"
#include "sdk/game_server_req_param.h"
#include "sdk/game_server_sdk.h"
#include "sdk/request_checks.h"
#include "sdk/retry_loop.h"

namespace storyshell {
namespace {

// Used by the array edits and the deletion, whatever number of retries the caller passes.
constexpr int kFixedTries = 3;
// The limits that Count fills in when the request has none: the upper one for adding, the lower
// one for subtracting.
constexpr std::int32_t kDefaultUpperLimit = 99999;
constexpr std::int32_t kDefaultLowerLimit = 0;

GameServerSdk& Sdk() { return GameServerSdk::instance(); }

// Logger::Log, or nothing: some operations have a silent twin.
struct Trace {
  bool on = true;

  // Callables among the parts are passed on uncalled, so a silent trace never pays for building or
  // masking their text.
  void operator()(const auto&... parts) const {
    if (on) Logger::Log(parts...);
  }
};

// Splits "globalParamVoList_EndSpeakData.EndSpeak[5]" into the record key
// "globalParamVoList_EndSpeakData" and the path "EndSpeak[5]" inside that record.
RecordPath SplitPath(std::string_view text, Trace trace) {
  RecordPath path = SdkUtils::AnalyzeStr(text);
  trace("bizFields:", path.bizFields);
  trace("bizContentKey:", path.bizContentKey);
  return path;
}

// The place that the request's "key" names. Throws unless there is a role token and both halves of the path.
RecordPath CheckedPath(const Json& request, Trace trace) {
  // The path is split and traced before the checks, so the log shows what a rejected request had
  // asked for.
  RecordPath path = SplitPath(ToText(Member(request, "key")), trace);
  Require(request, {check::kToken});
  RequireText(path.bizFields, check::kFields);
  RequireText(path.bizContentKey, check::kContentKey);
  return path;
}

// Goes through the cache, so an edit normally starts from the local copy and its version. A copy
// that has become stale shows up as a version conflict when it is written.
Task<JsonRef> Fetch(std::string key, Trace trace) {
  JsonRef record = co_await DataManager::instance().GetStorageDataAsync(std::move(key));
  trace("GetStorageData ", record);
  co_return record;
}

// A record whose version is missing or null counts as version "0". The version is sent as text.
std::string VersionText(const Json& record) {
  const Json& version = MemberOrNull(record, "dataVersion");
  return version.is_null() ? "0" : ToText(version);
}

std::string ErrorLine() { return "An error occurred: " + MessageOf(std::current_exception()); }

// The await has to stand inside the try block, because that is where an exception of the inner
// task is rethrown. Failed checks of the request therefore also end as a console line and a null
// result.
Task<NullableText> NullOnError(Task<NullableText> edit) {
  try {
    co_return co_await edit;
  } catch (...) {
    EngineLog::Console(ErrorLine());
    co_return std::nullopt;
  }
}

// ---- One versioned edit.

struct Edit {
  // Gives the record's new content.
  std::function<std::string(const Json& record, const std::string& path, const Json& value)> apply;
  // The SDK's write that redoes the same edit after a conflict.
  std::function<Task<NullableText>(JsonRef request)> write;
};

// The common path of all single edits: check the request, fetch the record, apply the edit
// locally, cache the result and then write it. `edit` supplies the two steps that differ. It is
// taken by value, because the coroutine still needs it after the caller has returned.
Task<NullableText> EditAndWrite(Edit edit, JsonRef json) {
  const RecordPath path = CheckedPath(*json, Trace());
  const JsonRef record = co_await Fetch(path.bizFields, Trace());
  if (!record) co_return std::nullopt;

  // The version belongs to the record that the edit starts from. Taking it from anywhere else
  // would let the write pass over a change that this edit has not seen.
  json["dataVersion"] = VersionText(*record);
  std::string content = edit.apply(*record, path.bizContentKey, MemberOrNull(*json, "bizContentValue"));
  Logger::Log("SetDeepObj ", content);
  json["bizContent"] = content;
  json["bizFields"] = path.bizFields;
  json["bizContentKey"] = path.bizContentKey;
  // The cached record is built from the request, so version, content and key must be filled in
  // first. Caching before the write lets a second edit, started during the wait, build on this
  // one.
  Records().LocalDataAdd(path.bizFields, RecordFrom(*json));
  co_await edit.write(json);
  co_return content;
}

Task<NullableText> Run(Edit edit, JsonRef json) {
  // Must come before EditAndWrite, whose CheckedPath refuses a request without a role token.
  AddRoleToken(json);
  co_return co_await NullOnError(EditAndWrite(std::move(edit), std::move(json)));
}

// Builds the removal for both callers: with a `match` the index is looked up in the record at
// hand, without one `index` is used as given. The lambdas capture by copy, since they run after
// the arguments of this call are gone.
Edit Removal(std::int32_t index, const ElementMatch& match) {
  return {.apply =
              [=](const Json& record, const std::string& path, const Json& /*value*/) {
                return SdkUtils::RemoveValueAtIndex(record, path,
                                                    match ? SdkUtils::FindIndex(record, path, match) : index);
              },
          .write =
              [=](JsonRef request) {
                // `match` goes along with the index, so that a repeated try can search the newer
                // record instead of reusing a position that may have shifted.
                return Sdk().RemoveArrayGlobalDataWithDataVersionAsync(std::move(request), index, kFixedTries, match);
              }};
}

// ---- Several edits in one write.

// All edits go into one content, which would otherwise be stored under another record's key.
void RequireOneRecord(const Json& changes) {
  // For {"A.x":1,"B.y":2} the first name sets `key` to "A", and the second throws because "B"
  // differs. The check runs before anything is fetched or cached, so a mixed batch changes
  // nothing.
  NullableText key;
  for (const auto& change : changes.items()) {
    const RecordPath path = SdkUtils::AnalyzeStr(change.key());
    if (path.bizContentKey.empty()) continue;  // a fault with an error of its own
    if (key && *key != path.bizFields) {
      throw std::invalid_argument(Concat("Error: one batch names the records ", key, " and ", path.bizFields, "."));
    }
    key = path.bizFields;
  }
}

// Folds all changes into one running content and writes it once. For {"A.x":1,"A.y":2} the first
// pass fetches A and sets x, the second sets y in that same content, and a single write follows.
// If a later name is faulty, the exception leaves the cache untouched, as caching waits until the
// loop is over.
Task<NullableText> EditAllAndWrite(JsonRef json, int tries, Trace trace) {
  // Taken before `json` receives its version, content and key, which would otherwise look like
  // further edits.
  const JsonRef changes(AsObject(*json, "the batch"));
  RequireOneRecord(*changes);

  std::string key;
  std::string version;
  std::optional<RunningContent> content;
  // A callable rather than a string, so the growing content is turned into text for the log only
  // when tracing is on.
  const auto text = [&content]() -> const std::string& { return content->text(); };
  int count = 0;
  for (const auto& [name, value] : changes->items()) {
    trace(name, ": ", [&] { return MaskIfSecret(name, ToText(value)); });
    const RecordPath path = SplitPath(name, trace);
    RequireText(path.bizContentKey, check::kContentKey);
    trace("count ", count);
    // Only the first change fetches the record and fixes the version. Fetching again for later
    // ones would drop the edits made so far.
    if (count++ == 0) {
      key = path.bizFields;
      const JsonRef record = co_await Fetch(key, trace);
      if (!record) co_return std::nullopt;
      version = VersionText(*record);
      content.emplace(*record);
    } else {
      trace("newVal ", text);
    }
    content->Set(path.bizContentKey, value);
    trace("SetDeepObj ", text);
  }

  // An empty batch never enters the loop, so `content` is still unset here and must not be
  // dereferenced.
  std::string edited = content ? content->text() : "";
  json["dataVersion"] = version;
  json["bizContent"] = edited;
  json["bizFields"] = key;
  Authorise(json, {check::kFields});
  // The edit is visible in the cache while the server is still deciding, whereas the caller gets
  // the text only after confirmation.
  Records().LocalDataAdd(key, RecordFrom(*json));
  const NullableText confirmed = co_await Sdk().BatchUpdateGlobalDataWithDataVersionAsync(json, changes, tries);
  co_return confirmed ? NullableText(std::move(edited)) : std::nullopt;
}

// ---- Counting on the server.

Task<NullableText> Count(JsonRef json, std::int32_t type, std::int32_t default_limit) {
  AddRoleToken(json);
  const RecordPath path = CheckedPath(*json, Trace{.on = false});
  // A limit given by the caller stands. Without one, an addition is sent with 99999 and a
  // subtraction with 0.
  if (!HasText(*json, "limitValue")) json["limitValue"] = default_limit;
  json["type"] = type;
  json["bizFields"] = path.bizFields;
  json["bizContentKey"] = path.bizContentKey;
  if (type == GameServerReqParam::kAdd) Logger::Log("SetGlobalValueAdd ", json);

  // No content is computed or cached before this call: the server does the arithmetic, so
  // concurrent counts do not depend on a local copy.
  const Reply text = co_await GameServerApi::Transport(DataManager::UseWebSocket).UpdateGlobalIntAsyncApi(json);
  if (IsNullOrEmpty(text)) {
    Logger::LogError("update response ", text, ' ', json);
    co_return std::nullopt;
  }
  const Json reply = ParseJsonObject(*text);
  // A refusal is told apart from a malformed reply: this branch handles an error code that is
  // present but not a success, the next one a reply that lacks the code or the record.
  if (reply.contains("errorCode") && !sdk::Succeeded(reply)) {
    Logger::LogWarning("ERROR");
    co_return std::nullopt;
  }
  const Json& record = MemberOrNull(reply, "response");
  if (!reply.contains("errorCode") || !record.is_object()) {
    Logger::LogError("update response lacks \"errorCode\" or a \"response\" object: ", reply);
    co_return std::nullopt;
  }
  // The server's record goes into the cache, so later reads and edits start from the new number
  // and version.
  Records().Add(path.bizFields, RecordFrom(record));
  Logger::Log("GetStorageData ", record);
  co_return ToText(record);
}

// Lets a caller that does not wait still see the outcome: the text is logged, and a null result is
// passed over.
Task<> LogResult(Task<NullableText> task) {
  if (const NullableText text = co_await task) Logger::Log(text);
}

}  // namespace

Task<NullableText> DataManager::SetGlobalValue(JsonRef json, int maxRetries, HttpCallBack /*callback*/) {
  // Captures the count by value, because the write runs after this method has returned its task.
  const auto write = [maxRetries](JsonRef request) {
    return Sdk().UpdateGlobalDataWithDataVersionAsync(std::move(request), maxRetries);
  };
  return Run({SdkUtils::SetDeepObj, write}, std::move(json));
}

Task<NullableText> DataManager::SetGlobalObjectValue(JsonRef json, int maxRetries, HttpCallBack callback) {
  return SetGlobalValue(std::move(json), maxRetries, std::move(callback));
}

Task<NullableText> DataManager::AddArrayGlobalData(JsonRef json, std::int32_t index, int /*maxRetries*/) {
  const auto apply = [index](const Json& record, const std::string& path, const Json& value) {
    return SdkUtils::AddValueAtIndex(record, path, index, value);
  };
  const auto write = [index](JsonRef request) {
    return Sdk().AddArrayGlobalDataWithDataVersionAsync(std::move(request), index, kFixedTries);
  };
  return Run({apply, write}, std::move(json));
}

Task<NullableText> DataManager::RemoveArrayGlobalData(JsonRef json, std::int32_t index, int /*maxRetries*/) {
  return Run(Removal(index, nullptr), std::move(json));
}

Task<NullableText> DataManager::RemoveMatchingGlobalData(JsonRef json, ElementMatch match) {
  // With a `match` the -1 is never used as the local position; the matcher finds the element.
  return Run(Removal(-1, match), std::move(json));
}

Task<NullableText> DataManager::DeleteGlobalValue(JsonRef json, HttpCallBack /*callback*/) {
  const auto apply = [](const Json& record, const std::string& path, const Json& /*value*/) {
    return SdkUtils::RemoveProperty(record, path);
  };
  const auto write = [](JsonRef request) {
    return Sdk().DeleteGlobalDataWithDataVersionAsync(std::move(request), kFixedTries);
  };
  return Run({apply, write}, std::move(json));
}

Task<NullableText> DataManager::BatchSetGlobalValue(JsonRef json, int maxRetries, HttpCallBack /*callback*/) {
  return NullOnError(EditAllAndWrite(std::move(json), maxRetries, Trace()));
}

Task<NullableText> DataManager::BatchSetGlobalValueNew(JsonRef json, int maxRetries, HttpCallBack /*callback*/) {
  return NullOnError(EditAllAndWrite(std::move(json), maxRetries, Trace{.on = false}));
}

// Runs without NullOnError, so an exception from a check reaches the awaiting caller, while null
// stands for a missing record or value.
Task<NullableText> DataManager::GetGlobalValue(JsonRef json) {
  AddRoleToken(json);
  const RecordPath path = CheckedPath(*json, Trace());
  const JsonRef record = co_await Fetch(path.bizFields, Trace());
  if (!record) co_return std::nullopt;

  const JsonRef value = SdkUtils::GetDeepObj(*record, path.bizContentKey);
  std::string text = ToText(value);
  // The value stands in these lines without its name, so the log could not tell that it is a secret.
  const auto shown = [&] { return MaskIfSecret(path.bizContentKey, text); };
  Logger::Log("GetDeepObj ", shown);
  // Tested after the first log line, so a missing value still leaves a trace there.
  if (!value) co_return std::nullopt;
  Logger::Log("theKeyWithValue ", shown);
  co_return text;
}

Task<NullableText> DataManager::SetGlobalValueAdd(JsonRef json, HttpCallBack /*callback*/) {
  return Count(std::move(json), GameServerReqParam::kAdd, kDefaultUpperLimit);
}

Task<NullableText> DataManager::SetGlobalValueSub(JsonRef json, HttpCallBack /*callback*/) {
  return Count(std::move(json), GameServerReqParam::kSubtract, kDefaultLowerLimit);
}

Task<NullableText> DataManager::BatchSetGlobalValueWithCondition(JsonRef json, HttpCallBack /*callback*/) {
  AddRoleToken(json);
  try {
    // Awaited inside the try block, since returning the SDK's task unawaited would let its
    // exception escape the handler.
    co_return co_await Sdk().BatchUpdateGlobalIntegerParamAsync(std::move(json));
  } catch (...) {
    Logger::LogError(ErrorLine());
    co_return std::nullopt;
  }
}

void DataManager::test() {
  const JsonRef json = JsonRef::Object({{"bizFields", "globalParamVoList_EndSpeakData"},
                                        {"sKey", RoleToken()},
                                        {"key", "globalParamVoList_EndSpeakData.EndSpeak[5]"},
                                        {"value", 1},
                                        {"limitValue", kDefaultUpperLimit}});
  // The task is detached, so this returns without waiting for the count, and LogResult reports it
  // later.
  LogResult(SetGlobalValueAdd(json)).Forget();
}

}  // namespace storyshell
