#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_game_transports.h"
#include "tests/support/rig.h"

namespace storyshell {

// A Rig whose player has a role token and a game server within reach, over HTTP until UseWebSocket.
class GameRig : public Rig {
 public:
  static constexpr const char* kToken = "role-token-0001";

  GameRig();
  // Before the members go that the engine's last callbacks may use.
  ~GameRig() { Shutdown(); }

  const std::shared_ptr<demo::GameServer> server =
      std::make_shared<demo::GameServer>(demo::ThrowawayCipherPairs(), clock);
  const std::shared_ptr<FakeGameSockets> sockets = std::make_shared<FakeGameSockets>(server);

  // Every request that has reached the server.
  std::vector<demo::Exchange> sent;
  // What befalls the next requests, in order; after those, `usually`.
  std::deque<demo::Mishap> mishaps;
  demo::Mishap usually;

  // What a story does first. Needed again after Restart.
  void SignIn();
  // Connects, turns both transport switches on, and forgets the requests and log lines of that.
  void UseWebSocket();
  FakeConnection& connection() const { return *sockets->connections.back(); }

  // The next request is answered with this.
  void AnswerNext(std::string reply) { mishaps.push_back({demo::Mishap::Kind::kAnswer, std::move(reply)}); }
  // As another player would.
  void WriteOnServer(const std::string& key, const std::string& content);
  // A record's content as compact JSON.
  std::string OnServer(const std::string& key);
  static std::string InCache(const std::string& key);
};

}  // namespace storyshell
