#include "net/websocket_manager.h"

#include <stdexcept>
#include <utility>

#include "bootstrap/gzip_utils.h"
#include "net/websocket_client.h"
#include "platform/random.h"
#include "platform/task/waits.h"
#include "records/record_cache.h"

namespace storyshell {
namespace {

constexpr std::chrono::milliseconds kReplyTimeout(5000);

}  // namespace

Task<Reply> WebsocketManager::Call(Endpoint endpoint, JsonRef json) {
  co_return co_await WaitResponse(Send(endpoint, json));
}

Task<Reply> WebsocketManager::SendReq(JsonRef json, std::string url) {
  co_return co_await Call({.path = url, .logs_send = false}, std::move(json));
}

void WebsocketManager::GetAllDataApi() { Send(endpoint::kGetSdkPlayerList, JsonRef::Object()); }

std::string WebsocketManager::getMessageResp(std::string_view key) const {
  NullableText reply = acceptDic.Find(key);
  if (!reply) throw std::out_of_range(Concat("the reply table has no entry ", key));
  return *std::move(reply);
}

void WebsocketManager::StoreReply(const std::string& seq, std::string reply) {
  if (acceptDic.Store(seq, std::move(reply)) == 0) return;
  dropped_.Note(Engine::Current().time().unscaled(), "WebSocket replies that nobody waited for are being dropped, the ",
                "oldest first, to keep at most ", ReplyTable::kMostUnclaimed, " in ",
                ReplyTable::kMostUnclaimedBytes >> 20, " MiB");
}

std::string WebsocketManager::Send(const Endpoint& endpoint, const JsonRef& json) const {
  // Two requests with one sequence text would take each other's reply.
  std::string seq;
  do {
    seq = Concat(endpoint.socket_path, GenerateSeq());
  } while (acceptDic.Find(seq));

  json["uri"] = endpoint.socket_path;
  json["token"] = RoleToken();
  json["seq"] = seq;
  if (endpoint.logs_send) Logger::Log("send time is ", Engine::Current().time().UnixSeconds(), " seq is ", seq);
  WebsocketClient::instance().SendTextWebSocketFrameGzip(GZipUtils::instance().GZipJObject(json));
  return seq;
}

std::string WebsocketManager::GenerateSeq() {
  return Concat(Engine::Current().time().UnixMilliseconds(), RandomInt(100000, 999998));
}

Task<Reply> WebsocketManager::WaitResponse(std::string seq) {
  acceptDic.Expect(seq);
  co_await WhenAny(WaitUntil([&] { return getMessageAccept(seq); }), Delay(kReplyTimeout));
  // A reply that arrives in the very frame of the time-out still counts: sending the request again could apply it
  // twice.
  std::string reply = acceptDic.Remove(seq).value_or("");
  if (reply.empty()) Logger::LogWarning("心跳超时");
  co_return reply;
}

}  // namespace storyshell
