// The writes of GameServerSdk. Each is one Write, run by the one routine below.

#include <optional>
#include <utility>

#include "net/websocket_manager.h"
#include "platform/log/masking.h"
#include "records/record.h"
#include "records/record_cache.h"
#include "sdk/game_server_sdk.h"
#include "sdk/request_checks.h"
#include "sdk/retry_loop.h"
#include "sdk/url_data.h"

namespace storyshell {
namespace {

using namespace sdk;

// ---- Re-application: after a conflict, the request is rebuilt on the server's copy of the record.

using Reapply = std::function<Next(const Json& reply, Json& request)>;

const Json& ServerCopy(const Json& reply) { return ObjectMember(reply, "response"); }

Next TakeVersion(const Json& reply, Json& request) {
  request["dataVersion"] = MemberOrNull(ServerCopy(reply), "dataVersion");
  return Next::kTryAgain;
}

// `edit` takes the server's copy, the request's content path and its value, and gives the new content.
Reapply EditAtPath(auto edit) {
  return [edit = std::move(edit)](const Json& reply, Json& request) {
    const std::string path = ToText(Member(request, "bizContentKey"));
    request["bizContent"] = edit(ServerCopy(reply), path, MemberOrNull(request, "bizContentValue"));
    return TakeVersion(reply, request);
  };
}

Reapply SetValue() { return EditAtPath(SdkUtils::SetDeepObj); }

Reapply RemoveMember() {
  return EditAtPath(
      [](const Json& copy, const auto& path, const Json&) { return SdkUtils::RemoveProperty(copy, path); });
}

Reapply InsertAt(std::int32_t index) {
  return EditAtPath([index](const Json& copy, const auto& path, const Json& value) {
    return SdkUtils::AddValueAtIndex(copy, path, index, value);
  });
}

Reapply RemoveAt(std::int32_t index, ElementMatch match = {}) {
  return EditAtPath([index, match = std::move(match)](const Json& copy, const auto& path, const Json&) {
    return SdkUtils::RemoveValueAtIndex(copy, path, match ? SdkUtils::FindIndex(copy, path, match) : index);
  });
}

Reapply SetAll(JsonRef edits, bool logs) {
  return [edits = std::move(edits), logs](const Json& reply, Json& request) {
    const auto log = [logs](const auto&... parts) {
      if (logs) Logger::Log(parts...);
    };
    if (edits->empty()) throw std::invalid_argument(check::kContentKey.error);
    std::optional<RunningContent> content;
    int count = 0;
    for (const auto& [name, value] : edits->items()) {
      log(name, ": ", [&] { return MaskIfSecret(name, ToText(value)); });
      const auto [key, path] = SdkUtils::AnalyzeStr(name);
      log("reqBizFields:", key);
      log("reqBizContentKey:", path);
      RequireText(path, check::kContentKey);
      log("count ", count);
      if (!reply.contains("response")) return Next::kGiveUp;
      if (count++ == 0) content.emplace(ServerCopy(reply));
      content->Set(path, value);
      log("SetDeepObj ", [&content]() -> const std::string& { return content->text(); });
    }
    request["bizContent"] = content->text();
    return TakeVersion(reply, request);
  };
}

Reapply WarningOfMissingEdit(Reapply reapply) {
  return [reapply = std::move(reapply)](const Json& reply, Json& request) {
    for (const char* member : {"bizContentKey", "bizContentValue"}) {
      if (!request.contains(member)) Logger::LogWarning(" json[", member, "] == null");
    }
    return reapply(reply, request);
  };
}

// ---- The routine.

enum class Kind {
  kVersioned,
  kUnversioned,  // failed checks are only logged, and the version starts at 0
  kRaw,          // the request goes as the caller built it
};
enum class LocalWrite { kNone, kQuiet, kWithNotice };
enum class CacheUnder { kRequestKey, kResponseKey, kNothing };

struct Write {
  std::string name;
  Send send = BySwitch(endpoint::kUpdateGlobalWithDataVersion);
  Kind kind = Kind::kVersioned;
  bool uncached_is_version_zero = false;
  LocalWrite local_write = LocalWrite::kNone;
  Reapply reapply;
  CacheUnder cache_under = CacheUnder::kRequestKey;
  bool warns_of_silence = false;
  RefusalWarning refusal_warning = RefusalWarning::kPlain;
};

std::string KeyOf(const Json& request_or_record) { return ToText(Member(request_or_record, "bizFields")); }

void CallErrorHandler(const std::string& key) {
  if (const auto data_object = Records().GetBaseData(key)) data_object->onError();
}

void Prepare(const Write& write, const JsonRef& request) {
  if (write.kind == Kind::kVersioned) {
    Authorise(request, {check::kFields, check::kContent});
  } else {
    AddRoleToken(request);
    request["dataVersion"] = 0;
    for (const RequestCheck& check : {check::kToken, check::kFields, check::kContent}) {
      if (!check.Passes(*request)) Logger::LogError(check.error);
    }
  }

  const std::string key = KeyOf(*request);
  if (const JsonRef cached = Records().Get(key)) {
    if (HasText(*cached, "dataVersion")) request["dataVersion"] = cached["dataVersion"];
  } else if (write.uncached_is_version_zero) {
    request["dataVersion"] = "0";
  }

  if (write.local_write == LocalWrite::kQuiet) Records().LocalDataAdd(key, RecordFrom(*request));
  if (write.local_write == LocalWrite::kWithNotice) Records().Add(key, RecordFrom(*request));
}

Task<NullableText> Run(Write write, JsonRef request, int tries) {
  if (write.kind != Kind::kRaw) Prepare(write, request);

  const auto on_conflict = [&](const Json& reply, bool last_try) {
    if (write.reapply && write.reapply(reply, *request) == Next::kGiveUp) return Next::kGiveUp;
    const bool tells = write.kind != Kind::kUnversioned || reply.contains("bizFields");
    if (last_try && tells) CallErrorHandler(KeyOf(ServerCopy(reply)));
    return Next::kTryAgain;
  };
  // The data store yields the edited text whatever happens here, so this is how a story learns of a lost write.
  const auto on_last_silence = [&] {
    if (write.kind == Kind::kVersioned) CallErrorHandler(KeyOf(*request));
  };
  const JsonRef reply = co_await Retry({.name = write.name,
                                        .send = write.send,
                                        .tries = tries,
                                        .logs_reply = write.kind != Kind::kUnversioned,
                                        .refusal_warning = write.refusal_warning,
                                        .warns_of_silence = write.warns_of_silence,
                                        .on_refusal = on_conflict,
                                        .on_last_silence = on_last_silence},
                                       request);
  if (!reply) co_return std::nullopt;
  if (write.cache_under == CacheUnder::kNothing) co_return MemberText(*reply, "response");

  const Json& record = ServerCopy(*reply);
  Records().Add(KeyOf(write.cache_under == CacheUnder::kResponseKey ? record : *request), RecordFrom(record));
  co_return ToText(record);
}

// ---- The operations.

Write SingleUpdate(std::string name, Send send) {
  return {.name = std::move(name),
          .send = std::move(send),
          .uncached_is_version_zero = true,
          .reapply = WarningOfMissingEdit(SetValue()),
          .cache_under = CacheUnder::kResponseKey,
          .warns_of_silence = true,
          .refusal_warning = RefusalWarning::kWithRequest};
}

}  // namespace

Task<NullableText> GameServerSdk::UpdateGlobalDataWithDataVersionAsync(JsonRef json, int maxRetries) {
  return Run(SingleUpdate("UpdateGlobalDataWithDataVersionAsync", BySwitch(endpoint::kUpdateGlobalWithDataVersion)),
             std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::UpdateGlobalDataWithDataVersionHttpAsync(JsonRef json, int maxRetries) {
  return Run(SingleUpdate("UpdateGlobalDataWithDataVersionHttpAsync", OverHttp(endpoint::kUpdateGlobalWithDataVersion)),
             std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::BatchUpdateGlobalDataWithDataVersionAsync(JsonRef json, JsonRef req, int maxRetries) {
  return Run({.name = "BatchUpdateGlobalDataWithDataVersionAsync",
              .uncached_is_version_zero = true,
              .reapply = WarningOfMissingEdit(SetAll(std::move(req), /*logs=*/true)),
              .refusal_warning = RefusalWarning::kWithKey},
             std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::DeleteGlobalDataWithDataVersionAsync(JsonRef json, int maxRetries) {
  return Run({.name = "DeleteGlobalDataWithDataVersionAsync", .reapply = RemoveMember()}, std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::AddArrayGlobalDataWithDataVersionAsync(JsonRef json, std::int32_t index,
                                                                         int maxRetries) {
  return Run({.name = "AddArrayGlobalDataWithDataVersionAsync", .reapply = InsertAt(index)}, std::move(json),
             maxRetries);
}

Task<NullableText> GameServerSdk::RemoveArrayGlobalDataWithDataVersionAsync(JsonRef json, std::int32_t index,
                                                                            int maxRetries, ElementMatch match) {
  return Run({.name = "RemoveArrayGlobalDataWithDataVersionAsync",
              .local_write = LocalWrite::kWithNotice,
              .reapply = RemoveAt(index, std::move(match))},
             std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::UpdateGlobalDataWithoutDataVersionAsync(JsonRef json, int maxRetries) {
  const auto send = [](JsonRef request) {
    Logger::Log("update response UpdateGlobalAsyncApi ", KeyOf(*request), request);
    return CurrentTransport().UpdateGlobalAsyncApi(std::move(request));
  };
  return Run({.name = "UpdateGlobalDataWithoutDataVersionAsync",
              .send = send,
              .kind = Kind::kUnversioned,
              .local_write = LocalWrite::kQuiet,
              .reapply = TakeVersion},
             std::move(json), maxRetries);
}

Task<NullableText> GameServerSdk::SendReq(JsonRef json, JsonRef req, std::int32_t index, std::string url,
                                          int maxRetries, HttpCallBack /*callback*/) {
  Write write{.name = std::move(url),
              .kind = Kind::kRaw,
              .warns_of_silence = true,
              .refusal_warning = RefusalWarning::kWithKey};
  const std::string& path = write.name;
  write.send = [path](JsonRef request) {
    if (UseWebSocket) return WebsocketManager::instance().SendReq(std::move(request), path);
    return CurrentTransport().UpdateGlobalWithDataVersionAsyncApi(std::move(request));
  };
  if (path == UrlData::UpdateGlobalDataWithDataVersionAsync) {
    write.reapply = [batch = SetAll(std::move(req), /*logs=*/false)](const Json& reply, Json& request) {
      SetValue()(reply, request);
      return batch(reply, request);
    };
  } else if (path == UrlData::UpdateGlobalDataWithoutDataVersionAsync) {
    write.reapply = TakeVersion;
  } else if (path == UrlData::AddArrayGlobalDataWithDataVersionAsync) {
    write.reapply = InsertAt(index);
  } else if (path == UrlData::RemoveArrayGlobalDataWithDataVersionAsync) {
    write.reapply = RemoveAt(index);
  } else if (path != UrlData::BatchUpdateGlobalIntegerParamAsync) {
    write.cache_under = CacheUnder::kNothing;
  }
  return Run(std::move(write), std::move(json), maxRetries);
}

}  // namespace storyshell
