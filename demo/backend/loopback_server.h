#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/backend/certificate.h"
#include "platform/clock.h"
#include "platform/websocket/websocket.h"

namespace storyshell::demo {

struct ServerRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string content_type;
  std::map<std::string, std::string> headers;  // by lower-case name
  std::string body;
};

struct ServerReply {
  enum class Fault {
    kNone,
    kDrop,      // the connection ends without a reply
    kCutHead,   // it ends before the blank line that closes the header
    kCutShort,  // the whole body is announced, half is sent, and the connection ends
    kStall,     // the same, but the connection stays open until the client gives up
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
  std::string body;
  // Sent without Content-Length, so that the end of the connection marks the end of the body. Over TLS, that end is
  // announced with close_notify, unless a fault cuts the body short.
  bool unframed = false;
  Duration delay{};  // real time; holds up no other connection
  Duration drip{};   // the same, before each byte of the body
  Fault fault = Fault::kNone;
};

// The server's end of one WebSocket connection. For any thread; no call blocks, and none does anything once the
// connection or the server is gone. What is not delayed happens in the order given.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;

  // The path and query that the client asked for.
  virtual const std::string& target() const = 0;
  // A delayed message holds up no other. One of more than 4 KiB goes out in fragments.
  virtual void Send(WebSocketMessage message, Duration delay) = 0;
  void SendText(std::string text, Duration delay = {}) { Send({.data = std::move(text)}, delay); }
  virtual void Ping() = 0;
  // With the closing handshake and the code 1000.
  virtual void Close() = 0;
  // Without a word, as a broken network would.
  virtual void Drop() = 0;
};

using Peer = std::shared_ptr<WebSocketPeer>;

// All run on the server's thread, one at a time, and any may be left out.
struct ServerHandlers {
  // Without it every reply is 404. If it throws, the reply is 500 with the error's text.
  std::function<ServerReply(const ServerRequest&)> on_request;

  // Without on_open and on_message, a request for a WebSocket is a request like any other. Errors go to the exception
  // log. The server's destruction calls no on_close.
  std::function<void(const Peer&)> on_open;
  std::function<void(const Peer&, const WebSocketMessage&)> on_message;
  std::function<void(const Peer&)> on_pong;
  std::function<void(const Peer&)> on_close;
};

// HTTP/1.1 and WebSocket on one port of 127.0.0.1, which the system picks. It needs no engine.
class LoopbackServer {
 public:
  // Listens from here on: with TLS, unless `certificate` is std::nullopt.
  LoopbackServer(ServerHandlers handlers, const std::optional<Certificate>& certificate);
  // Drops every connection at once. No handler runs afterwards.
  ~LoopbackServer();

  std::uint16_t port() const;
  // "127.0.0.1:PORT".
  std::string host() const;
  // "https://127.0.0.1:PORT" and "wss://127.0.0.1:PORT", or their plain forms, followed by `target`.
  std::string Url(std::string_view target = "") const;
  std::string WebSocketUrl(std::string_view target = "") const;
  // How many it has accepted so far. Any thread.
  int connections() const;
  // What each TLS handshake so far has offered by ALPN, in order, as the protocol names joined by commas; a handshake
  // that offers none is left out. The server always chooses "http/1.1" when it is offered. Any thread.
  std::vector<std::string> protocols_offered() const;

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace storyshell::demo
