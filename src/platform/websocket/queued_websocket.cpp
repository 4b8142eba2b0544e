#include "platform/websocket/queued_websocket.h"

#include <utility>

namespace storyshell {
namespace {

constexpr std::uint16_t kAbnormalClosure = 1006;

void Raise(const auto& handler, const auto&... arguments) {
  if (handler) handler(arguments...);
}

}  // namespace

// Owned by the socket, and by an event only while that is being delivered: a handler may destroy the socket.
struct QueuedWebSocket::Listener {
  WebSocketEvents events;
  WebSocketState state = WebSocketState::Connecting;
};

void QueuedWebSocket::Reporter::Opened() const {
  Post([](Listener& listener) {
    if (listener.state != WebSocketState::Connecting) return;
    listener.state = WebSocketState::Open;
    Raise(listener.events.on_open);
  });
}

void QueuedWebSocket::Reporter::Received(WebSocketMessage message) const {
  Post([message = std::move(message)](Listener& listener) {
    if (listener.state == WebSocketState::Open) Raise(listener.events.on_message, message);
  });
}

void QueuedWebSocket::Reporter::Closed(std::uint16_t code) const {
  Post([code](Listener& listener) {
    listener.state = WebSocketState::Closed;
    Raise(listener.events.on_close, code);
  });
}

void QueuedWebSocket::Reporter::Failed(std::string error) const {
  Post([error = std::move(error)](Listener& listener) {
    listener.state = WebSocketState::Closed;
    Raise(listener.events.on_error, error);
  });
  Closed(kAbnormalClosure);
}

void QueuedWebSocket::Reporter::Post(std::function<void(Listener&)> event) const {
  main_thread_->Post([weak = listener_, event = std::move(event)] {
    if (const auto listener = weak.lock()) event(*listener);
  });
}

QueuedWebSocket::QueuedWebSocket(MainThreadQueue& main_thread, WebSocketEvents events,
                                 const std::function<Wire(Reporter)>& connect)
    : listener_(std::make_shared<Listener>(std::move(events))), wire_(connect({main_thread, listener_})) {}

WebSocketState QueuedWebSocket::state() const { return listener_->state; }

void QueuedWebSocket::SendText(std::string text) { Send({.is_text = true, .data = std::move(text)}); }

void QueuedWebSocket::SendBinary(Bytes bytes) { Send({.is_text = false, .data = std::string(AsText(bytes))}); }

void QueuedWebSocket::Send(WebSocketMessage message) {
  if (listener_->state == WebSocketState::Open) wire_.send(std::move(message));
}

void QueuedWebSocket::Close() {
  if (listener_->state == WebSocketState::Closing || listener_->state == WebSocketState::Closed) return;
  listener_->state = WebSocketState::Closing;
  wire_.close();
}

}  // namespace storyshell
