#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace storyshell {

enum class WebSocketState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

constexpr std::string_view ToText(WebSocketState state) {
  switch (state) {
    case WebSocketState::Connecting:
      return "Connecting";
    case WebSocketState::Open:
      return "Open";
    case WebSocketState::Closing:
      return "Closing";
    case WebSocketState::Closed:
      break;
  }
  return "Closed";
}

struct WebSocketMessage {
  bool is_text = true;
  std::string data;
};

// Delivered on the main thread, in order, in a frame step; never from inside a call on the connection. Every
// connection ends with one close event. A failure, also of the attempt to connect, gives an error event and then a
// close event with the code 1006. A handler may destroy its own connection.
struct WebSocketEvents {
  std::function<void()> on_open;
  std::function<void(const WebSocketMessage&)> on_message;
  std::function<void(std::uint16_t code)> on_close;
  std::function<void(const std::string& error)> on_error;
};

// One connection. Main thread only; no call blocks. Destroying it ends its events at once: a connection that is still
// connecting is abandoned, and an open one is closed in the background.
class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // Changes only by Close() and together with an event.
  virtual WebSocketState state() const = 0;
  // Frames go out in the order given. They are dropped unless the state is Open.
  virtual void SendText(std::string text) = 0;
  virtual void SendBinary(Bytes bytes) = 0;
  // Starts closing, after the frames already given.
  virtual void Close() = 0;
};

class WebSocketConnector {
 public:
  virtual ~WebSocketConnector() = default;

  // Starts connecting to a ws:// or wss:// address. Never throws: a bad address is a failed attempt.
  virtual std::unique_ptr<WebSocket> Connect(const std::string& address, WebSocketEvents events) = 0;
};

}  // namespace storyshell
