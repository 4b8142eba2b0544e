#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bootstrap/singleton_mono.h"
#include "platform/json/json_ref.h"
#include "platform/websocket/websocket.h"

namespace storyshell {

// Offered to stories. The client itself goes by the connection's state.
enum class SOCKSTAT { CLOSED = 0, CONNECTING = 1, CONNECTED = 2 };

// The shell's one WebSocket connection to the game server. The story sets `param` and calls ConnecToServer. While the
// connection is open a heartbeat keeps it alive, and renews it once the server has been silent for too long. An attempt
// to connect that fails is not repeated.
class WebsocketClient : public SingletonMono<WebsocketClient> {
 public:
  // The command ids of control frames.
  struct MessageType {
    static constexpr std::int32_t HeartBeat = 0x10001000;
    static constexpr std::int32_t HandShake = 0x10001001;
    static constexpr std::int32_t GetServerTime = 0x10001002;
  };

  std::unique_ptr<WebSocket> webSocket;  // null before the first attempt and after closing
  NullableText address;
  std::int64_t heartBeatInterval = 5;  // seconds of scaled time
  NullableText param;                  // the token of every control frame

  // Replaces the current connection and its heartbeat. A null address stands for the stored one.
  void ConnecToServer(const NullableText& new_address);
  void Reconnect();
  // Closes an open connection and then waits two seconds. The heartbeat goes on, and will find the connection idle.
  Routine CloseWebSocket();
  Routine SendHeartBeat();

  // Whether the connection is open and the server has spoken lately.
  bool IsOpen() const;

  // These send only while the connection is open; nothing is queued. A failure is logged, not thrown.
  void SendTextWebSocketFrame(std::int32_t cmd, const NullableText& str);
  void SendTextWebSocketFrame(const JsonRef& json);
  void SendTextWebSocketFrameGzip(Bytes bytes);
  void HandShake() { SendTextWebSocketFrame(MessageType::HandShake, param); }
  void GetServerTime() { SendTextWebSocketFrame(MessageType::GetServerTime, param); }

 protected:
  void OnDestroy() override;

  SOCKSTAT sockStat = SOCKSTAT::CLOSED;

 private:
  void OnOpen();
  void OnMessage(const WebSocketMessage& message);
  static void OnClosed(std::uint16_t code);
  static void OnError(const std::string& error);

  bool Connected() const { return webSocket && webSocket->state() == WebSocketState::Open; }
  std::int64_t IdleSeconds() const;
  // Returns whether there was an open connection to close.
  bool StartClosing();

  std::int64_t lastMessageTime = 0;  // Unix seconds; not reset by a new connection
  std::int64_t maxIdleTime = 8;      // seconds
  RoutineHandle _websoketAction;     // the heartbeat
  // The connection that was closed last. Replies that were already on their way still arrive through it.
  std::unique_ptr<WebSocket> closing_;
};

}  // namespace storyshell
