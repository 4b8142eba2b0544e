#include "net/websocket_client.h"

#include <utility>

#include "net/socket_messages.h"
#include "platform/json/json_record.h"
#include "platform/log/masking.h"
#include "platform/task/waits.h"

namespace storyshell {
namespace {

constexpr std::chrono::seconds kPauseAfterClosing(2);

}  // namespace

void WebsocketClient::ConnecToServer(const NullableText& new_address) {
  Logger::Log("ConnecToServer...", address);
  if (new_address) address = new_address;
  if (IsNullOrEmpty(address)) return Logger::Log("address is null");
  if (!param) return Logger::Log("user Token is null");
  RememberSecret(*param);

  _websoketAction.Stop();
  if (Connected()) StartClosing();
  webSocket = Engine::Current().websockets().Connect(
      *address, {.on_open = [this] { OnOpen(); },
                 .on_message = [this](const WebSocketMessage& message) { OnMessage(message); },
                 .on_close = OnClosed,
                 .on_error = OnError});
}

void WebsocketClient::Reconnect() {
  Logger::LogFailure([this] {
    Logger::Log("Reconnecting...");
    StartClosing();
    _websoketAction.Stop();
    ConnecToServer(address);
  });
}

Routine WebsocketClient::CloseWebSocket() {
  if (StartClosing()) co_await Delay(kPauseAfterClosing);
}

Routine WebsocketClient::SendHeartBeat() {
  std::int64_t idle = 0;
  do {
    SendTextWebSocketFrame(MessageType::HeartBeat, param);
    co_await Delay(Seconds(static_cast<double>(heartBeatInterval)));
    idle = IdleSeconds();
  } while (idle <= maxIdleTime);
  Logger::Log("WebSocket idle time exceeded. Reconnecting...", idle, ":s");
  Reconnect();
}

bool WebsocketClient::IsOpen() const { return Connected() && IdleSeconds() <= maxIdleTime; }

void WebsocketClient::SendTextWebSocketFrame(std::int32_t cmd, const NullableText& str) {
  if (!Connected()) return;
  Logger::LogFailure([&] { webSocket->SendText(ToIndented({{"cmdId", cmd}, {"token", ToJson(str)}})); });
}

void WebsocketClient::SendTextWebSocketFrame(const JsonRef& json) {
  if (Connected()) LogExceptions([&] { webSocket->SendText(ToIndented(*json)); });
}

void WebsocketClient::SendTextWebSocketFrameGzip(Bytes bytes) {
  if (!webSocket) return Logger::LogWarning("websocket is null");
  if (!Connected()) return Logger::LogWarning("websocket not open state: ", webSocket->state());
  LogExceptions([&] { webSocket->SendBinary(std::move(bytes)); });
}

void WebsocketClient::OnDestroy() {
  StartClosing();
  webSocket.reset();
  closing_.reset();
}

void WebsocketClient::OnOpen() {
  Logger::Log("sender: the WebSocket to ", address);
  Logger::Log("event: ", WebSocketState::Open);
  StartRoutine(SendHeartBeat(), _websoketAction);
  Logger::Log("websocket is open");
  StartMessagePoll();
}

void WebsocketClient::OnMessage(const WebSocketMessage& message) {
  if (!message.is_text) return Logger::Log("OnBinary ");
  lastMessageTime = Engine::Current().time().UnixSeconds();
  LogExceptions([&] { DispatchSocketText(message.data); });
}

void WebsocketClient::OnClosed(std::uint16_t code) { Logger::Log(" on close ", code); }

void WebsocketClient::OnError(const std::string& error) { Logger::Log("OnError ", error); }

std::int64_t WebsocketClient::IdleSeconds() const { return Engine::Current().time().UnixSeconds() - lastMessageTime; }

bool WebsocketClient::StartClosing() {
  Logger::Log("websocket CloseWebSocket");
  if (!Connected()) return false;
  closing_ = std::move(webSocket);
  closing_->Close();
  return true;
}

}  // namespace storyshell
