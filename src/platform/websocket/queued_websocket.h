#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/task/main_thread_queue.h"
#include "platform/websocket/websocket.h"

namespace storyshell {

// The main thread's half of a connection whose network work runs on another thread. It keeps the state and delivers
// the events as WebSocket and WebSocketEvents promise; the other half is reached through a Wire and answers through a
// Reporter.
//
// What the messages on their way to the main thread hold is bounded for each connection: past kMostBytesQueued the
// other half stops reading, so that a peer that sends faster than the main thread handles waits on the network's flow
// control, and it reads on once the main thread has taken them down to half of that. A message counts the buffer that
// it keeps, of which a short one gives back the room it leaves unused, and kMessageCost besides, for what its place in
// the queue holds, so that a flood of empty messages is bounded too.
class QueuedWebSocket final : public WebSocket {
  struct Listener;
  class Inflow;

 public:
  static constexpr std::size_t kMostBytesQueued = std::size_t{4} << 20;
  static constexpr std::size_t kMessageCost = 256;

  // Called on the main thread. None may block.
  struct Wire {
    std::function<void(WebSocketMessage)> send;
    std::function<void()> close;   // at most once
    std::function<void()> resume;  // once after each Received that said to stop, unless the socket is gone
  };

  // For any thread. It may outlive the socket, but not the queue. The last report is one of Closed and Failed.
  class Reporter {
   public:
    void Opened() const;
    // Returns whether the other half may read on; if not, it waits for the Wire's resume.
    [[nodiscard]] bool Received(WebSocketMessage message) const;
    void Closed(std::uint16_t code) const;
    void Failed(std::string error) const;

   private:
    friend QueuedWebSocket;
    Reporter(MainThreadQueue& main_thread, std::weak_ptr<Listener> listener, std::shared_ptr<Inflow> inflow)
        : main_thread_(&main_thread), listener_(std::move(listener)), inflow_(std::move(inflow)) {}
    void Post(std::function<void(Listener&)> event) const;

    MainThreadQueue* main_thread_;
    std::weak_ptr<Listener> listener_;
    std::shared_ptr<Inflow> inflow_;
  };

  // `connect` starts the other half.
  QueuedWebSocket(MainThreadQueue& main_thread, WebSocketEvents events, const std::function<Wire(Reporter)>& connect);
  QueuedWebSocket(const QueuedWebSocket&) = delete;
  QueuedWebSocket& operator=(const QueuedWebSocket&) = delete;
  ~QueuedWebSocket() override { Close(); }

  WebSocketState state() const override;
  void SendText(std::string text) override;
  void SendBinary(Bytes bytes) override;
  // Whatever arrives from here on is dropped.
  void Close() override;

 private:
  void Send(WebSocketMessage message);

  const std::shared_ptr<Listener> listener_;
  const Wire wire_;
};

}  // namespace storyshell
