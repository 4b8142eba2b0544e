#include "platform/websocket/queued_websocket.h"

#include <mutex>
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
  std::function<void()> resume;  // the wire's
  WebSocketState state = WebSocketState::Connecting;
};

// The bytes of the messages that the other half has reported and the main thread has not yet taken. Any thread.
class QueuedWebSocket::Inflow {
 public:
  // Returns whether the other half may read on.
  bool Add(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    bytes_ += bytes;
    stopped_ = stopped_ || bytes_ > kMostBytesQueued;
    return !stopped_;
  }
  // Returns whether the other half, which had to stop, may read on now.
  bool Take(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    bytes_ -= bytes;
    if (!stopped_ || bytes_ > kMostBytesQueued / 2) return false;
    stopped_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::size_t bytes_ = 0;
  bool stopped_ = false;
};

void QueuedWebSocket::Reporter::Opened() const {
  Post([](Listener& listener) {
    if (listener.state != WebSocketState::Connecting) return;
    listener.state = WebSocketState::Open;
    Raise(listener.events.on_open);
  });
}

bool QueuedWebSocket::Reporter::Received(WebSocketMessage message) const {
  // A reader's buffer has room for a whole read, which a short message leaves mostly unused: that room is given back,
  // and what stays is counted, so that the bound holds for what the queue keeps and not only for the bytes received.
  if (message.data.capacity() > 2 * message.data.size()) message.data.shrink_to_fit();
  const std::size_t bytes = message.data.capacity() + kMessageCost;
  const bool reads_on = inflow_->Add(bytes);
  // Taken before the handler runs, which may throw or destroy the socket; and freed when it returns.
  Post([inflow = inflow_, bytes, message = std::move(message)](Listener& listener) mutable {
    const WebSocketMessage taken = std::move(message);
    if (inflow->Take(bytes)) listener.resume();
    if (listener.state == WebSocketState::Open) Raise(listener.events.on_message, taken);
  });
  return reads_on;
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
    : listener_(std::make_shared<Listener>(std::move(events))),
      wire_(connect({main_thread, listener_, std::make_shared<Inflow>()})) {
  listener_->resume = wire_.resume;
}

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
