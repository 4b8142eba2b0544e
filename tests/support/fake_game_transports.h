#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/game_server/game_server.h"
#include "platform/http/http_client.h"
#include "platform/websocket/websocket.h"

// The network between the shell and a GameServer, on the main thread and in game time.
namespace storyshell {

// Answers at once, unless the server asks for a delay.
class FakeGameHttp : public HttpClient {
 public:
  static constexpr std::string_view kAddress = "https://game.example";

  explicit FakeGameHttp(std::shared_ptr<demo::GameServer> server) : server_(std::move(server)) {}

  Task<HttpResponse> Send(HttpRequest request) override;

 private:
  std::shared_ptr<demo::GameServer> server_;
};

// One connection, as the server holds it and as a test sees it. Its events reach the client in the next frame.
class FakeConnection : public demo::WebSocketPeer, public std::enable_shared_from_this<FakeConnection> {
 public:
  FakeConnection(std::string address, WebSocketEvents client_events)
      : events(std::move(client_events)), address_(std::move(address)) {}

  WebSocketState state = WebSocketState::Connecting;
  WebSocketEvents events;                // empty once the client has let go
  std::vector<std::string> text_frames;  // from the client

  void Open();
  const std::string& target() const override { return address_; }
  void Send(WebSocketMessage message, Duration delay) override;
  void Ping() override {}
  void Close() override { End(1000); }
  void Drop() override;

 private:
  Task<> After(Duration delay, std::function<void()> event);
  void End(std::uint16_t code);

  std::string address_;
};

class FakeGameSockets : public WebSocketConnector {
 public:
  explicit FakeGameSockets(std::shared_ptr<demo::GameServer> server) : server_(std::move(server)) {}

  bool opens = true;  // if not, an attempt stays Connecting until the test opens or drops it
  bool deaf = false;  // the server gets no frames
  std::vector<std::shared_ptr<FakeConnection>> connections;

  std::unique_ptr<WebSocket> Connect(const std::string& address, WebSocketEvents events) override;

 private:
  class Socket;

  std::shared_ptr<demo::GameServer> server_;
};

}  // namespace storyshell
