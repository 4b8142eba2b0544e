#include "sdk/message_handler.h"

#include <climits>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "bootstrap/net_event_manager.h"
#include "bootstrap/url_manager.h"
#include "net/message_str.h"
#include "platform/crypto/sha256.h"
#include "platform/json/json_record.h"
#include "platform/storage/preferences.h"
#include "platform/text/text_hash.h"
#include "records/record.h"
#include "records/record_cache.h"
#include "sdk/request_checks.h"

namespace storyshell {
namespace {

constexpr std::int64_t kOldestNoticeMs = 20000;
constexpr const char* kLastTimestampKey = "DistinctMessage";

// Zero for a time in the future. Unsigned, so that no send time can overflow it.
std::uint64_t AgeMs(std::int64_t send_time, std::int64_t now) {
  return send_time < now ? static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(send_time) : 0;
}

std::int64_t NowMs() { return Engine::Current().time().UnixMilliseconds(); }

// "send time:message id:digest". Every notice has the same message id, so that alone would not tell two apart.
std::string IdentityOf(const std::string& message_id, const std::string& content, std::int64_t send_time) {
  return Concat(send_time, ':', message_id, ':', Sha256Hex(AsBytes(content)));
}

// An entry of another form has none, and counts as sent at the dawn of time.
std::int64_t SendTimeOf(std::string_view identity) {
  const std::size_t colon = identity.find(':');
  const auto send_time = colon == std::string_view::npos ? std::nullopt : TryParseInt64(identity.substr(0, colon));
  return send_time.value_or(INT64_MIN);
}

// A notice past the age limit is refused anyway, so it need not be remembered. Nor need an entry of another form.
bool IsSpent(std::int64_t send_time, std::int64_t now) { return AgeMs(send_time, now) > kOldestNoticeMs; }

// A scene change drops the launch parameters and the message offset alike. The poll then brings the notices again, and
// must find them under the same key.
std::string SeenListKey() {
  const UrlManager& launch = UrlManager::instance();
  return Concat("project.", launch.LastKnown("project_id"), "user.", launch.LastKnown("user_id"), "status.",
                launch.LastKnown("project_status"));
}

// A seen list as it was last read from its preference or written to it. The preference holds the ids as a compact JSON
// array, in the order in which they were added. A new id is appended to that text in place, and the whole text is
// written afresh only when entries are forgotten, so that a page of notices costs in proportion to its size. The
// preference's version decides: a list that anyone else has changed, or cleared, is read again.
class SeenList {
 public:
  // Whether the id is new. If so, it is added, and the spent entries are forgotten.
  bool Add(const std::string& key, const std::string& id) {
    Preferences& preferences = Engine::Current().preferences();
    if (preferences.Version(key) != version_) Read(key, preferences.Get(key));
    if (known_.contains(id)) return false;
    // The first poll after a start brings all old notices again; they cost no write.
    const std::int64_t now = NowMs();
    const std::int64_t send_time = SendTimeOf(id);
    if (IsSpent(send_time, now)) return true;

    const bool forgot = Forget(now);
    ids_.push_back(id);
    known_.insert(id);
    send_times_.push(send_time);
    if (forgot || !compact_) {
      preferences.Set(key, ToCompact(ToJson(ids_)));
      compact_ = true;
    } else {
      preferences.Edit(key, [&id](std::string& text) {
        text.pop_back();
        text += ',';
        text += ToCompact(Json(id));
        text += ']';
      });
    }
    version_ = preferences.Version(key);
    return true;
  }

 private:
  // A list that cannot be read is logged and taken as empty, so that the next notice replaces it.
  void Read(const std::string& key, const std::string& text) {
    *this = {};
    version_ = Engine::Current().preferences().Version(key);
    if (text.empty()) return;
    try {
      ids_ = FromJson<std::vector<std::string>>(AsArray(ParseJson(text), "the seen-message list"));
    } catch (const std::exception& error) {
      Logger::LogError("the seen-message list in the preference ", key,
                       " cannot be read, and is replaced: ", error.what());
    }
    known_ = {ids_.begin(), ids_.end()};
    for (const std::string& id : ids_) send_times_.push(SendTimeOf(id));
  }

  // Drops the spent entries. Returns whether there were any.
  bool Forget(std::int64_t now) {
    if (send_times_.empty() || !IsSpent(send_times_.top(), now)) return false;
    std::erase_if(ids_, [&](const std::string& id) { return IsSpent(SendTimeOf(id), now) && known_.erase(id) == 1; });
    while (!send_times_.empty() && IsSpent(send_times_.top(), now)) send_times_.pop();
    return true;
  }

  std::uint64_t version_ = 0;
  bool compact_ = false;  // whether the stored text is the compact JSON of ids_, as this writes it
  std::vector<std::string> ids_;
  TextHashSet known_;
  std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> send_times_;  // of ids_, earliest first
};

struct SeenLists : EngineService {
  TextHashMap<SeenList> by_key;
};

// Notes the timestamp, if it is later than all before it.
bool IsLatest(const std::string& timestamp) {
  const std::int64_t time = ParseInt64(timestamp);
  const NullableText last = Records().GetKeyValue(kLastTimestampKey);
  if (!IsNullOrEmpty(last) && ParseInt64(*last) >= time) return false;
  Records().AddKeyValue(kLastTimestampKey, timestamp);
  return true;
}

}  // namespace

MessageHandler::Table MessageHandler::m_messageHanlders = BuiltInHandlers();

MessageHandler::Table MessageHandler::BuiltInHandlers() {
  return {{MessageStr::GetSdkPlayerList, OnGetSdkPlayerList},
          {MessageStr::GetAllRoleParam, OnGetAllRoleParam},
          {MessageStr::UpdatePlayerProperty, OnUpdatePlayerProperty},
          {MessageStr::UpdateGlobalProperty, OnUpdateGlobalProperty},
          {MessageStr::CustomMessage, OnReceiveCustomMessage},
          {MessageStr::CustomNotification, OnUpdatePage}};
}

void MessageHandler::OnCreate() {
  SingletonMono::OnCreate();
  InitMessageHandler();
}

void MessageHandler::InitMessageHandler() { m_messageHanlders = BuiltInHandlers(); }

void MessageHandler::RegisterMsgHandlers(const std::string& msg, NetworkMessageDelegate handler) {
  if (m_messageHanlders.contains(msg)) Logger::LogWarning("重复注册网络消息'", msg, "'");
  m_messageHanlders[msg] = std::move(handler);
}

void MessageHandler::OnMessage(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime) {
  const auto found = m_messageHanlders.find(msgId);
  if (found == m_messageHanlders.end()) return Logger::LogWarning("未知网络消息'", msgId, "'");
  // A copy, because the handler may replace itself.
  const NetworkMessageDelegate handler = found->second;
  handler(msgId, jsonData, msgSendTime);
}

void MessageHandler::OnGetSdkPlayerList(const std::string& /*msgId*/, const std::string& jsonData,
                                        std::int64_t /*msgSendTime*/) {
  ParseJson(jsonData);
}

void MessageHandler::OnUpdateGlobalProperty(const std::string& /*msgId*/, const std::string& jsonData,
                                            std::int64_t /*msgSendTime*/) {
  const Json push = ParseJsonObject(jsonData);
  if (!push.contains("bizContent") || !push.contains("bizFields") || !push.contains("dataVersion")) return;
  const std::string key = MemberText(push, "bizFields");
  const JsonRef cached = Records().Get(key);
  if (!cached || !HasText(*cached, "dataVersion")) {
    if (cached) Logger::Log("version empty", key);
    return Records().Add(key, RecordFrom(push));
  }

  const std::string pushed_version = MemberText(push, "dataVersion");
  const std::string cached_version = MemberText(*cached, "dataVersion");
  try {
    if (ParseInt64(pushed_version) > ParseInt64(cached_version)) Records().Add(key, RecordFrom(push));
  } catch (...) {
    Logger::LogError(pushed_version, ' ', cached_version);
    Logger::LogError(MessageOf(std::current_exception()));
    Logger::LogError(push);
  }
}

void MessageHandler::OnReceiveCustomMessage(const std::string& /*msgId*/, const std::string& jsonData,
                                            std::int64_t /*msgSendTime*/) {
  const Json notice = EmbeddedObject(ParseJsonObject(jsonData), "noticeContent");
  const std::string text = ToText(Member(notice, "messageContent"));
  const Json content = Trim(text).empty() ? Json() : ParseJson(text);
  if (content.is_null()) return Logger::Log(" messageContent ");
  Logger::Log(" messageContent ", AsObject(content, "messageContent"));
  if (content.contains("timestamps") && !IsLatest(MemberText(content, "timestamps"))) return;
  if (const auto handler = CustonMessageHandler) handler(ToText(Member(notice, "messageid")), text);
}

void MessageHandler::OnUpdatePage(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime) {
  if (!GetMsgIds(IdentityOf(msgId, jsonData, msgSendTime))) return;
  EngineLog::Console("当前 Unix 时间戳（秒）: ", Engine::Current().time().UnixSeconds());
  if (const std::uint64_t age = AgeMs(msgSendTime, NowMs()); age > kOldestNoticeMs) {
    return Logger::Log("Meseeage发送时间超过了", age, ":ms");
  }
  const Json notice = ParseJsonObject(jsonData);
  Logger::Log("收到了消息", jsonData);
  NetEventManager::instance().TriggerMsg(ToText(Member(notice, "noticeContent")));
}

bool MessageHandler::GetMsgIds(const std::string& msgId) {
  const std::string key = SeenListKey();
  return Engine::Current().Service<SeenLists>().by_key[key].Add(key, msgId);
}

}  // namespace storyshell
