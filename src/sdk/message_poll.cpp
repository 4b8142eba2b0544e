// How GameServerSdk fetches the messages that the server keeps for this player.

#include <limits>
#include <utility>

#include "net/message_str.h"
#include "net/socket_messages.h"
#include "platform/task/waits.h"
#include "records/record_cache.h"
#include "sdk/game_server_sdk.h"
#include "sdk/message_handler.h"
#include "sdk/request_checks.h"
#include "sdk/retry_loop.h"

namespace storyshell {
namespace {

constexpr const char* kOffsetKey = "VOR_MESSAGE_OFFSET";
constexpr int kNoticeCode = 1;
constexpr std::chrono::seconds kPollInterval(10);

// What one request asks for.
struct Page {
  std::int64_t after;
  std::int32_t rows;
};

std::int64_t StoredOffset() {
  const JsonRef stored = Records().Get(kOffsetKey);
  return stored ? ParseInt64(MemberText(*stored, "offset")) : 0;
}

// Returns whether the offset has moved forward. Of overlapping polls for one page, that is so for the first alone.
bool StoreOffset(const std::string& text, const Page& page) {
  // An offset that is no number would fail every later poll. Without it, the next poll only fetches some items again.
  const auto offset = TryParseInt64(text);
  if (!offset) return false;
  const std::int64_t before = StoredOffset();
  // The server may set the offset back; a reply that others have overtaken may not.
  if (*offset > before || before == page.after) Records().Add(kOffsetKey, JsonRef::Object({{"offset", text}}));
  return *offset > before;
}

void HandleItem(const Json& item, const HttpCallBack& callback) {
  Logger::Log("item", item);
  if (MemberText(item, "mediaConstructor") != MessageStr::CustomNotification) return;
  const std::string content = ToText(EmbeddedObject(item, "msgPreContent"));
  const std::int64_t send_time = ParseInt64(ToText(Member(item, "msgSendTime")));
  Logger::Log("msgPreContent", content, " msgSendTime is ", send_time);
  if (callback) callback(kNoticeCode, content);
  MessageHandler::OnUpdatePage(MessageStr::CustomNotification, content, send_time);
  Logger::Log("noticeMessage", content);
}

// Returns whether the poll goes on with the next page.
bool HandleReply(const Json& reply, const Page& page, const HttpCallBack& callback) {
  Logger::Log("GetNewMessage", reply);
  const Json& response = ObjectMember(reply, "response");
  const Json& items = Member(response, "dialogMessageList");
  Logger::Log("GetNewMessage_list", items);
  const std::string offset = ToText(Member(response, "seqno"));
  Logger::Log("GetNewMessage_offset", offset);
  if (!sdk::Succeeded(reply)) {
    Logger::LogError(reply);
    return false;
  }

  const bool moved_forward = StoreOffset(offset, page);
  // These items will not be fetched again, so one that fails must not take the others with it.
  for (const Json& item : AsArray(items, "dialogMessageList")) Logger::LogFailure([&] { HandleItem(item, callback); });
  return moved_forward && !items.empty() && std::cmp_greater_equal(items.size(), page.rows);
}

Task<> Poll(JsonRef json, HttpCallBack callback) {
  for (bool more = true; std::exchange(more, false);) {
    AddRoleToken(json);
    if (!check::kToken.Passes(*json)) co_return Logger::LogError("user Token is null");
    const Page page{StoredOffset(), GameServerSdk::MESSAGE_ROWS};
    if (page.after == std::numeric_limits<std::int64_t>::max()) {
      throw std::overflow_error("the message offset has no successor");
    }
    json["offset"] = std::to_string(page.after + 1);
    json["rows"] = page.rows;

    const Reply reply = co_await sdk::CurrentTransport().GetMessageAsyncApi(json);
    if (IsNullOrEmpty(reply)) co_return Logger::LogWarning("get newmesage fail ", json);
    Logger::LogFailure([&] { more = HandleReply(ParseJsonObject(*reply), page, callback); });
  }
}

}  // namespace

void GameServerSdk::GetNewMessage(JsonRef json, HttpCallBack callback) {
  Poll(std::move(json), std::move(callback)).Forget();
}

Routine GameServerSdk::GetNewMessageTimer(JsonRef json) {
  while (true) {
    GetNewMessage(json, [](int code, const std::string& text) { Logger::Log(code, text); });
    co_await Delay(kPollInterval);
  }
}

void StartMessagePoll() { GameServerSdk::instance().GetNewMessage(JsonRef::Object()); }

}  // namespace storyshell
