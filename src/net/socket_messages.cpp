#include "net/socket_messages.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "net/message_str.h"
#include "net/websocket_manager.h"
#include "records/record_cache.h"

namespace storyshell {
namespace {

void CacheServerTime(const Json& message) {
  const Json& content = Member(message, "currentTimeMillis");
  Logger::Log("content", content);
  Json time = EmbeddedJson(content);
  Records().Add("ServerTime", time.is_object() ? JsonRef(std::move(time)) : nullptr);
}

void NoteAnnouncedVersions(const Json& notice) {
  // Read whole before any is noted, so that a malformed list changes nothing.
  std::vector<std::pair<std::string, std::int64_t>> versions;
  if (ParseInt32(ToText(Member(notice, "num"))) == 1) {
    versions.emplace_back(ToText(Member(notice, "bizFields")), ParseInt64(ToText(Member(notice, "dataVersion"))));
  } else {
    const Json list = EmbeddedObject(notice, "updateList");
    for (const auto& [key, version] : list.items()) versions.emplace_back(key, ToInt64(version));
  }
  for (const auto& [key, version] : versions) Records().baseDataVersion[key] = version;
}

void HandleNotification(const Json& message) {
  if (!message.contains("msgPreContent")) return;
  const Json content = EmbeddedObject(message, "msgPreContent");
  if (!content.contains("noticeContent")) return;
  const Json notice = EmbeddedObject(content, "noticeContent");
  if (!notice.contains("type")) {
    StartMessagePoll();
  } else if (MemberText(notice, "type") == "update") {
    NoteAnnouncedVersions(notice);
  }
}

}  // namespace

void DispatchSocketText(std::string_view text) {
  const Json message = ParseJson(text);
  if (!message.is_object()) return;
  if (MemberText(message, "constructor") == MessageStr::SystemCurrentTimeMillisResp) CacheServerTime(message);
  if (message.contains("uri"))
    WebsocketManager::instance().StoreReply(ToText(Member(message, "seq")), ToIndented(message));
  if (MemberText(message, "mediaConstructor") == MessageStr::CustomNotification) HandleNotification(message);
}

}  // namespace storyshell
