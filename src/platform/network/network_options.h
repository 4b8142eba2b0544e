#pragma once

#include <chrono>
#include <filesystem>

#include "platform/clock.h"

namespace storyshell {

// What the HTTP client and the WebSocket client have in common.
struct NetworkOptions {
  // Certificate authorities to trust besides the system's. If it cannot be read, every TLS connection fails.
  std::filesystem::path ca_file;
  // In real time, from looking up the name to the end of the last handshake.
  Duration connect_timeout = std::chrono::seconds(30);
  // HTTP only, in real time: the longest stretch in which nothing of a reply arrives. So no exchange waits for ever on
  // a server that has fallen silent, or holds its connection and memory meanwhile; a slow reply goes on.
  Duration silence_limit = std::chrono::seconds(60);
};

}  // namespace storyshell
