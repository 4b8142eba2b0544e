#pragma once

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
class QueuedWebSocket final : public WebSocket {
  struct Listener;

 public:
  // Called on the main thread. Neither may block.
  struct Wire {
    std::function<void(WebSocketMessage)> send;
    std::function<void()> close;  // at most once
  };

  // For any thread. It may outlive the socket, but not the queue. The last report is one of Closed and Failed.
  class Reporter {
   public:
    void Opened() const;
    void Received(WebSocketMessage message) const;
    void Closed(std::uint16_t code) const;
    void Failed(std::string error) const;

   private:
    friend QueuedWebSocket;
    Reporter(MainThreadQueue& main_thread, std::weak_ptr<Listener> listener)
        : main_thread_(&main_thread), listener_(std::move(listener)) {}
    void Post(std::function<void(Listener&)> event) const;

    MainThreadQueue* main_thread_;
    std::weak_ptr<Listener> listener_;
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
