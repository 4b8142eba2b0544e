#pragma once

#include <string>

namespace storyshell {

struct WebSocketAddress {
  // Throws std::invalid_argument unless `url` is a well-formed ws:// or wss:// address. The error does not repeat the
  // address, which may carry a token.
  static WebSocketAddress Parse(const std::string& url);

  bool secure = false;
  std::string host;       // as the name lookup takes it: see LookupForm
  std::string port;       // the scheme's own if none is given
  std::string authority;  // for the Host header
  std::string target;     // path and query
};

}  // namespace storyshell
