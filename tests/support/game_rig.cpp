/*
 * Puts a game server, its HTTP transport and its sockets into the engine options, then starts an
 * engine that uses them. The server's tamper hook records each exchange and picks its mishap, from
 * the queue while that lasts and then from the fallback. Signing in selects HTTP; the switch to
 * the WebSocket relies on the token set there.
 */
#include "tests/support/game_rig.h"

#include "datastore/data_manager.h"
#include "net/http_manager.h"
#include "net/websocket_client.h"
#include "records/record.h"
#include "sdk/game_server_sdk.h"

namespace storyshell {

GameRig::GameRig() {
  server->SetTamper([this](const demo::Exchange& exchange) {
    sent.push_back(exchange);
    if (mishaps.empty()) return usually;
    demo::Mishap next = std::move(mishaps.front());
    mishaps.pop_front();
    return next;
  });
  // The base constructor has already started an engine without these, so they take effect only
  // with the Restart below.
  options.settings.cipher_pairs = server->cipher_pairs();
  options.http = std::make_shared<FakeGameHttp>(server);
  options.websockets = sockets;
  Restart();
  SignIn();
}

void GameRig::SignIn() {
  GameServerSdk::UseWebSocket = DataManager::UseWebSocket = false;
  HttpManager::instance().UrlAddress = FakeGameHttp::kAddress;
  WebsocketClient::instance().param = kToken;
  GameServerSdk::instance().initSdk(kToken, "test");
}

void GameRig::UseWebSocket() {
  WebsocketClient::instance().ConnecToServer("wss://game.example");
  AdvanceUntil([] { return WebsocketClient::instance().IsOpen(); });
  GameServerSdk::UseWebSocket = DataManager::UseWebSocket = true;
  sent.clear();
  log->Clear();
}

void GameRig::WriteOnServer(const std::string& key, const std::string& content) {
  server->WithModel([&](demo::GameModel& model) { model.Write(key, content); });
}

std::string GameRig::OnServer(const std::string& key) {
  // Parsing and printing again evens out the spacing, so that tests can compare text.
  return server->WithModel([&](demo::GameModel& model) { return ToCompact(ParseJson(model.records.at(key).content)); });
}

std::string GameRig::InCache(const std::string& key) {
  const JsonRef record = Records().Get(key);
  return record ? ToCompact(ContentOf(*record)) : "(nothing)";
}

}  // namespace storyshell
