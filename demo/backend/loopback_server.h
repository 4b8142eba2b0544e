#pragma once

#include <cstdint>
#include <functional>
#include <future>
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
  std::string protocol;  // "HTTP/1.1" or "HTTP/2"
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
    // Over HTTP/2, the stream ends in place of the connection: it is reset, before the header for the first two and
    // after half the body for the third; a stall stays open.
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
  std::string body;
  // Sent without Content-Length, so that the end of the connection marks the end of the body. Over TLS, that end is
  // announced with close_notify, unless a fault cuts the body short.
  bool unframed = false;
  Duration delay{};  // real time; holds up no other connection
  Duration drip{};   // the same, before each byte of the body
  // If valid, the reply also waits until it is ready; this holds up nothing else either.
  std::shared_future<void> release;
  Fault fault = Fault::kNone;
  // After this reply the server takes no other request on its connection, though the reply does not say so: over
  // HTTP/1.1 the connection ends, with close_notify over TLS; over HTTP/2 a GOAWAY before the reply says that no later
  // stream will be served, and the connection stays open.
  bool last_on_connection = false;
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

  // Over HTTP/2: called with a request's head, before its body. If it says so, the reply is made from the head alone,
  // as if the body were empty, and sent at once; then the server tells the client to stop sending, as one does that
  // redirects a post without reading it.
  std::function<bool(const ServerRequest& head)> answers_first;
};

// HTTP/1.1, HTTP/2 if asked, and WebSocket on one port of 127.0.0.1, which the system picks. It needs no engine.
class LoopbackServer {
 public:
  // What the server chooses by ALPN among what a TLS client offers; without TLS it speaks HTTP/1.1 alone.
  enum class Speaks { kHttp1, kHttp2 };

  // Listens from here on: with TLS, unless `certificate` is std::nullopt.
  LoopbackServer(ServerHandlers handlers, const std::optional<Certificate>& certificate,
                 Speaks speaks = Speaks::kHttp1);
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
  // that offers none is left out. Any thread.
  std::vector<std::string> protocols_offered() const;

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace storyshell::demo
