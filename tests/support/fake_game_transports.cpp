#include "tests/support/fake_game_transports.h"

#include <utility>

#include "platform/task/waits.h"

namespace storyshell {

Task<HttpResponse> FakeGameHttp::Send(HttpRequest request) {
  const HttpResponse failure{.verdict = HttpResponse::Verdict::kConnectionError, .error = "no reply"};
  if (!request.url.starts_with(kAddress)) co_return failure;
  demo::ServerReply reply =
      server_->OnPost({.target = request.url.substr(kAddress.size()), .body = std::move(request.body)});
  if (reply.delay > Duration::zero()) co_await Delay(reply.delay);
  if (reply.fault != demo::ServerReply::Fault::kNone) co_return failure;
  co_return {.body = std::move(reply.body)};
}

// Each handler is called through a copy, because it may destroy its own connection.

void FakeConnection::Open() {
  After({}, [this] {
    if (state != WebSocketState::Connecting) return;
    state = WebSocketState::Open;
    if (const auto handler = events.on_open) handler();
  }).Forget();
}

void FakeConnection::Send(WebSocketMessage message, Duration delay) {
  After(delay, [this, message = std::move(message)] {
    if (const auto handler = events.on_message) handler(message);
  }).Forget();
}

void FakeConnection::Drop() {
  After({}, [this] {
    if (const auto handler = events.on_error) handler("connection lost");
  }).Forget();
  End(1006);
}

void FakeConnection::End(std::uint16_t code) {
  After({}, [this, code] {
    state = WebSocketState::Closed;
    if (const auto handler = events.on_close) handler(code);
  }).Forget();
}

Task<> FakeConnection::After(Duration delay, std::function<void()> event) {
  co_await Delay(delay);
  if (state != WebSocketState::Closed) event();
}

class FakeGameSockets::Socket : public WebSocket {
 public:
  Socket(FakeGameSockets& network, std::shared_ptr<FakeConnection> connection)
      : network_(network), connection_(std::move(connection)) {}
  ~Socket() override {
    connection_->events = {};
    connection_->state = WebSocketState::Closed;
    network_.server_->OnClose(connection_);
  }

  WebSocketState state() const override { return connection_->state; }
  void SendText(std::string text) override { Send({.data = std::move(text)}); }
  void SendBinary(Bytes bytes) override { Send({.is_text = false, .data = std::string(AsText(bytes))}); }
  void Close() override {
    connection_->state = WebSocketState::Closing;
    connection_->Close();
  }

 private:
  void Send(const WebSocketMessage& message) {
    if (state() != WebSocketState::Open) return;
    if (message.is_text) connection_->text_frames.push_back(message.data);
    if (!network_.deaf) network_.server_->OnMessage(connection_, message);
  }

  FakeGameSockets& network_;
  std::shared_ptr<FakeConnection> connection_;
};

std::unique_ptr<WebSocket> FakeGameSockets::Connect(const std::string& address, WebSocketEvents events) {
  const auto connection = connections.emplace_back(std::make_shared<FakeConnection>(address, std::move(events)));
  if (opens) connection->Open();
  return std::make_unique<Socket>(*this, connection);
}

}  // namespace storyshell
