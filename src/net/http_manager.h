#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bootstrap/singleton_mono.h"
#include "net/game_server_api.h"

namespace storyshell {

// The game server over HTTP: each request is an encrypted form post, attempted up to three times.
class HttpManager : public SingletonMono<HttpManager>, public GameServerApi {
 public:
  // Takes the key table from the settings.
  HttpManager();

  // Set by the story. An endpoint's path is put behind it as it stands.
  std::string UrlAddress;

  // The decrypted reply of the first attempt that succeeds, or null. Never fails, and sets no time-out: an attempt
  // lasts as long as the HTTP client takes, which gives up on a reply that falls silent.
  Task<Reply> PostAsync(std::string url, std::string jsonData);

  Task<Reply> Call(Endpoint endpoint, JsonRef json) override;
  Task<Reply> JoinRoom(JsonRef json) { return Call(endpoint::kJoinRoom, std::move(json)); }
  Task<Reply> AddErrorMsgAsync(JsonRef json) { return Call(endpoint::kAddErrorMsg, std::move(json)); }

 private:
  Task<Reply> PostWithRetryAsync(std::string url, std::string jsonData, int maxRetries);
  std::size_t DrawPair() const;
  std::string Seal(std::string_view json, std::size_t pair) const;
  std::string Unseal(std::string_view body, std::size_t pair) const;

  std::vector<std::string> KeySeed;
  std::vector<std::string> IV;
};

}  // namespace storyshell
