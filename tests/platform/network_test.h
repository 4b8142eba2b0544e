#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "demo/backend/loopback_server.h"
#include "platform/text/concat.h"
#include "tests/support/engine_test.h"

namespace storyshell {

// An engine with the real network clients, which trust `certificate`.
class NetworkTest : public EngineTest {
 protected:
  NetworkTest() { Trust(certificate.WriteCaFile(folder / "ca.pem")); }

  void Trust(const std::filesystem::path& ca_file) {
    options.settings.ca_file = ca_file;
    Restart();
  }

  const demo::Certificate certificate = demo::Certificate::ForLoopback();
};

// A loopback port that is held, so that nobody else can get it, but not served.
class DeadPort {
 public:
  enum Kind {
    kRefusing,
    kSilent,    // once connected
    kDropping,  // does not even answer the attempt to connect
  };

  explicit DeadPort(Kind kind, const char* ip = "127.0.0.1", std::uint16_t port = 0)
      : address_{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {inet_addr(ip)}} {
    auto* address = reinterpret_cast<sockaddr*>(&address_);
    socklen_t size = sizeof address_;
    if (bind(socket_, address, size) != 0 || getsockname(socket_, address, &size) != 0 ||
        (kind != kRefusing && listen(socket_, kind == kSilent ? SOMAXCONN : 0) != 0) ||
        (kind == kDropping && connect(filler_, address, size) != 0)) {
      throw std::system_error(errno, std::generic_category());
    }
  }
  DeadPort(const DeadPort&) = delete;
  DeadPort& operator=(const DeadPort&) = delete;
  ~DeadPort() {
    close(filler_);
    close(socket_);
  }

  std::string host() const { return Concat(inet_ntoa(address_.sin_addr), ':', ntohs(address_.sin_port)); }

 private:
  const int socket_ = socket(AF_INET, SOCK_STREAM, 0);
  const int filler_ = socket(AF_INET, SOCK_STREAM, 0);  // takes the one place in the queue of connections
  sockaddr_in address_;
};

}  // namespace storyshell
