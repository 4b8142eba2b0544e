#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bootstrap/singleton_mono.h"
#include "net/game_server_api.h"
#include "net/reply_table.h"
#include "platform/log/burst.h"

namespace storyshell {

// The game server over the WebsocketClient's connection. A request gets "uri", "token" and "seq" written into it, is
// sent once, and yields the message with the same "seq", or the empty text after five seconds of scaled time. Without
// an open connection it is dropped, and ends in the same time-out.
class WebsocketManager : public SingletonMono<WebsocketManager>, public GameServerApi {
 public:
  ReplyTable acceptDic;

  Task<Reply> Call(Endpoint endpoint, JsonRef json) override;
  Task<Reply> ParseSDKH5Token(JsonRef json) { return Call(endpoint::kParseSdkH5Token, std::move(json)); }
  // The same request to any path.
  Task<Reply> SendReq(JsonRef json, std::string url);
  // Asks for the player list and does not wait: the reply stays in the table.
  void GetAllDataApi();
  Task<Reply> test() { co_return ""; }

  // Throws std::out_of_range when the table has no such entry.
  std::string getMessageResp(std::string_view key) const;
  // Whether a reply has come.
  bool getMessageAccept(std::string_view key) const { return !IsNullOrEmpty(acceptDic.Find(key)); }

  // Puts a message that the connection brought into the table. When replies that nobody waited for have to go to keep
  // the table's bounds, that is told in every environment, once for each burst.
  void StoreReply(const std::string& seq, std::string reply);

 private:
  // Returns the sequence text.
  std::string Send(const Endpoint& endpoint, const JsonRef& json) const;
  static std::string GenerateSeq();
  Task<Reply> WaitResponse(std::string seq);

  BurstWarning dropped_;
};

}  // namespace storyshell
