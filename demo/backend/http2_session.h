#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/backend/loopback_server.h"

namespace storyshell::demo {

// The server's end of one HTTP/2 connection without its transport: the bytes that arrive go in, and the bytes to send
// come out. One thread at a time; nothing here blocks.
class Http2Session {
 public:
  using StreamId = std::int32_t;
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Hooks {
    // Whether a request is whole as its head stands: its body is ignored, and once its reply has gone the client is
    // told to stop sending it.
    std::function<bool(const ServerRequest& head)> answers_first;
    // The whole request, or its head. Answer it with Respond, then or later.
    std::function<void(StreamId, const ServerRequest&)> on_request;
  };

  explicit Http2Session(Hooks hooks);
  Http2Session(const Http2Session&) = delete;
  Http2Session& operator=(const Http2Session&) = delete;
  ~Http2Session();

  // Takes what arrived. Returns false if the client broke the protocol: the connection is then over.
  bool Receive(std::string_view bytes);
  // What to send now: empty when there is nothing, and nothing at all if the session broke.
  std::optional<std::string> TakeOutgoing();

  // Starts the reply, with a Content-Length if `length` is given. Its body follows through Send.
  void Respond(StreamId stream, int status, const Headers& headers, std::optional<std::size_t> length);
  // More of the body; after the last piece the stream ends, or is reset if `reset` says so.
  void Send(StreamId stream, std::string_view piece, bool last, bool reset = false);
  // Ends the stream at once with an error, whatever has been sent.
  void Reset(StreamId stream);
  // Takes no stream after `last`, and says so; the connection stays open.
  void GoAway(StreamId last);
  // Whether the stream is still open.
  bool Open(StreamId stream) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace storyshell::demo
