#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo/backend/loopback_server.h"
#include "demo/game_server/game_model.h"
#include "platform/settings.h"

namespace storyshell::demo {

// One request as the game server has decoded it.
struct Exchange {
  std::string path;
  std::string text;
  Json request;
  bool over_websocket = false;
};

// What to do with a request instead of just answering it.
struct Mishap {
  enum class Kind {
    kNone,
    kIgnore,     // neither applied nor answered
    kLoseReply,  // applied, but not answered
    kRefuse,     // not applied; answered with an error code and the server's copy of the record
    kAnswer,     // not applied; answered with `text`
    kGarble,     // not applied; `text` goes on the wire as it is, not encrypted and without "seq"
  };

  Kind kind = Kind::kNone;
  std::string text;
  Duration delay{};
};

// A GameModel behind both wire formats: encrypted forms, and WebSocket frames. The loopback backend and the fake
// transports of the tests both lead here. Any thread.
class GameServer {
 public:
  using Tamper = std::function<Mishap(const Exchange&)>;

  explicit GameServer(std::vector<CipherPair> cipher_pairs,
                      std::shared_ptr<const Clock> clock = std::make_shared<Clock>());

  const std::vector<CipherPair>& cipher_pairs() const { return cipher_pairs_; }

  ServerReply OnPost(const ServerRequest& post);
  // A connection is known, and gets pushes, from its first control frame on.
  void OnMessage(const Peer& peer, const WebSocketMessage& message);
  void OnClose(const Peer& peer);

  // The three above, for a LoopbackServer that this outlives.
  ServerHandlers Handlers();

  // Is asked about every request. It may use this server.
  void SetTamper(Tamper tamper);
  // Replies already given still arrive; requests still on their way are ignored.
  void CloseSockets();
  // Sends `message` to the players with that token, or to all of them when it is empty.
  void Push(const std::string& token, const Json& message);

  auto WithModel(auto use) {
    const std::scoped_lock lock(mutex_);
    return use(model_);
  }

 private:
  struct Player {
    std::string token;
    bool closing = false;
  };

  void OnControlFrame(const Peer& peer, const Json& frame);
  // A kAnswer or kGarble with the text to send, or a kIgnore.
  Mishap Decide(const Exchange& exchange);

  std::recursive_mutex mutex_;
  std::vector<CipherPair> cipher_pairs_;
  GameModel model_;
  Tamper tamper_;
  std::map<Peer, Player> players_;
};

// Five new pairs, for a run that talks only to itself.
std::vector<CipherPair> ThrowawayCipherPairs();

// The fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> ParseForm(std::string_view body);

}  // namespace storyshell::demo
