#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/http/url.h"
#include "platform/websocket/beast_websocket_connector.h"
#include "tests/platform/network_test.h"

namespace storyshell {
namespace {

using demo::Certificate;

// What the clients say of a connection.
constexpr const char* kAccepted = "accepted";
constexpr const char* kWrongName = "certificate refused: hostname mismatch";
constexpr const char* kWrongIp = "certificate refused: IP address mismatch";
constexpr const char* kEmptyLabel = "not a valid host name: a label is empty";

// While it lives, the system's bundle of authorities is `file`.
class SystemBundle {
 public:
  explicit SystemBundle(const std::filesystem::path& file) {
    if (const char* value = std::getenv(kVariable)) before_ = value;
    setenv(kVariable, file.c_str(), 1);
  }
  ~SystemBundle() { before_ ? setenv(kVariable, before_->c_str(), 1) : unsetenv(kVariable); }

 private:
  static constexpr const char* kVariable = "SSL_CERT_FILE";
  NullableText before_;
};

// An HTTP proxy that takes CONNECT alone, and tunnels to one port of 127.0.0.1 whatever name it is asked for.
class TunnellingProxy {
 public:
  explicit TunnellingProxy(std::uint16_t to) : to_(to) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {inet_addr("127.0.0.1")}};
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener_, any, size) != 0 || getsockname(listener_, any, &size) != 0 || listen(listener_, 8) != 0) {
      throw std::system_error(errno, std::generic_category());
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::jthread([this] { Accept(); });
  }
  TunnellingProxy(const TunnellingProxy&) = delete;
  TunnellingProxy& operator=(const TunnellingProxy&) = delete;
  ~TunnellingProxy() {
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    for (const int client : clients_) shutdown(client, SHUT_RDWR);
    tunnels_.clear();
    for (const int client : clients_) close(client);
    close(listener_);
  }

  std::string Url() const { return Concat("http://127.0.0.1:", port_); }

 private:
  // The acceptor alone adds to the clients and the tunnels, which the destructor takes once it has ended.
  void Accept() {
    for (int client = 0; (client = accept(listener_, nullptr, nullptr)) >= 0;) {
      clients_.push_back(client);
      tunnels_.emplace_back([this, client] { Tunnel(client); });
    }
  }

  void Tunnel(int client) {
    std::string head;
    std::array<char, 16 << 10> piece{};
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t count = read(client, piece.data(), piece.size());
      if (count <= 0) return;
      head.append(piece.data(), static_cast<std::size_t>(count));
    }
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(to_), .sin_addr = {inet_addr("127.0.0.1")}};
    const std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        SendWhole(server, head.substr(head.find("\r\n\r\n") + 4)) && SendWhole(client, established)) {
      std::array<pollfd, 2> ends{{{.fd = client, .events = POLLIN}, {.fd = server, .events = POLLIN}}};
      for (bool open = true; open && poll(ends.data(), ends.size(), -1) > 0;) {
        for (std::size_t from = 0; from < ends.size() && open; ++from) {
          if (!ends[from].revents) continue;
          const ssize_t count = read(ends[from].fd, piece.data(), piece.size());
          open = count > 0 && SendWhole(ends[1 - from].fd, {piece.data(), static_cast<std::size_t>(count)});
        }
      }
    }
    close(server);
  }

  // Returns whether it could.
  static bool SendWhole(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t count = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (count <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
  }

  const std::uint16_t to_;
  const int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
  std::list<std::jthread> tunnels_;
  std::jthread acceptor_;
};

class TlsTrust : public NetworkTest {
 protected:
  // What the HTTP client and the WebSocket client say of a server that shows `shown`: "accepted", or their error.
  std::vector<std::string> VerdictsOn(const Certificate& shown, std::string_view host = "127.0.0.1") {
    const demo::LoopbackServer server({.on_request = [](const auto&) { return demo::ServerReply{.body = "accepted"}; },
                                       .on_open = [](const auto&) {}},
                                      shown);
    const std::string address = Concat("://", host, ':', server.port());
    const HttpResponse response = AwaitThreads(engine().http().Send({.url = "https" + address}));

    std::vector verdicts{response.body + response.error};
    const auto socket = engine().websockets().Connect(
        "wss" + address, {.on_open = [&] { verdicts.emplace_back("accepted"); },
                          .on_error = [&](const std::string& error) { verdicts.push_back(error); }});
    SpinUntil([&] { return verdicts.size() > 1; });
    return verdicts;
  }
};

TEST_F(TlsTrust, TheCaFileAddsToTheSystemsAuthorities) {
  const Certificate known_to_the_system = Certificate::ForLoopback();
  const SystemBundle bundle(known_to_the_system.WriteCaFile(folder / "system.pem"));
  EXPECT_THAT(VerdictsOn(certificate), Each("accepted"));
  EXPECT_THAT(VerdictsOn(known_to_the_system), Each("accepted"));
  EXPECT_THAT(VerdictsOn(Certificate::ForLoopback()), Each(HasSubstr("self-signed certificate")));

  Trust("");
  EXPECT_THAT(VerdictsOn(known_to_the_system), Each("accepted"));
  EXPECT_THAT(VerdictsOn(certificate), Each(HasSubstr("self-signed certificate")));
}

// Both clients, by one rule: an IP address is named only by an iPAddress entry.
TEST_F(TlsTrust, ATrustedCertificateMustAlsoNameTheHost) {
  const struct {
    std::string common_name, alternative_names, host, verdict;
  } cases[] = {
      {"", "DNS:localhost", "localhost", kAccepted},
      {"", "DNS:LocalHost", "localhost", kAccepted},
      {"", "DNS:localhost", "LOCALHOST", kAccepted},
      {"", "DNS:localhost", "127.0.0.1", kWrongIp},
      {"", "DNS:elsewhere.example", "localhost", kWrongName},
      {"localhost", "", "localhost", kAccepted},
      {"localhost", "DNS:elsewhere.example", "localhost", kWrongName},
      {"", "IP:127.0.0.1", "127.0.0.1", kAccepted},
      {"127.0.0.1", "", "127.0.0.1", kWrongIp},
      {"127.0.0.1", "DNS:127.0.0.1", "127.0.0.1", kWrongIp},
      {"", "IP:127.0.0.2", "127.0.0.1", kWrongIp},
  };
  for (const auto& [common_name, alternative_names, host, verdict] : cases) {
    SCOPED_TRACE(Concat(common_name, " / ", alternative_names, " for ", host));
    const Certificate shown = Certificate::WithNames(common_name, alternative_names);
    Trust(shown.WriteCaFile(folder / "shown.pem"));
    EXPECT_THAT(VerdictsOn(shown, host), Each(verdict));
  }
}

// A name lookup that finds 127.0.0.1 for every name lets the WebSocket client reach the server under any name.
TEST_F(TlsTrust, AnInternationalNameIsComparedInALabels) {
  const auto verdict = [&](const Certificate& shown, const std::string& host) {
    const auto connector =
        MakeBeastWebSocketConnector(engine().main_thread(), {.ca_file = shown.WriteCaFile(folder / "shown.pem")},
                                    [](const std::string& /*host*/) { return std::vector<std::string>{"127.0.0.1"}; });
    const demo::LoopbackServer server({.on_open = [](const auto&) {}}, shown);
    std::optional<std::string> verdict;
    const auto socket = connector->Connect(
        Concat("wss://", host, ':', server.port()),
        {.on_open = [&] { verdict = "accepted"; }, .on_error = [&](const std::string& error) { verdict = error; }});
    SpinUntil([&] { return verdict.has_value(); });
    return *verdict;
  };
  const Certificate proper = Certificate::ForName("xn--god-hoa.test");
  const Certificate raw = Certificate::ForName("g\u00fcod.test");
  for (const std::string host : {"g\u00fcod.test", "G\u00fcod.test", "xn--god-hoa.test"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(verdict(proper, host), "accepted");
    EXPECT_EQ(verdict(raw, host), "certificate refused: hostname mismatch");
  }
}

// Servers that show `shown` and that any name reaches: plain http by way of an HTTP proxy (the plain server itself),
// https through a proxy that tunnels every CONNECT to the secure server, and wss by a name lookup that finds 127.0.0.1
// for every name.
class AnyName : public NetworkTest {
 protected:
  AnyName() {
    setenv("http_proxy", plain.Url().c_str(), 1);
    setenv("https_proxy", tunnels.Url().c_str(), 1);
    Trust(shown.WriteCaFile(folder / "shown.pem"));
  }
  ~AnyName() override {
    Shutdown();  // before the variables that it reads go
    unsetenv("http_proxy");
    unsetenv("https_proxy");
  }

  // What a GET and a post say over http, the same over https, and a wss connection, to `host`: "accepted" or their
  // error.
  std::vector<std::string> VerdictsFor(const std::string& host) {
    std::vector<std::string> verdicts;
    for (const std::string& url :
         {Concat("http://", host, ':', plain.port()), Concat("https://", host, ':', secure.port())}) {
      for (const HttpRequest& request : {HttpRequest{.url = url}, FormPost(url, {{"a", "b"}})}) {
        const HttpResponse response = AwaitThreads(engine().http().Send(request));
        verdicts.push_back(response.body + response.error);
      }
    }
    const auto connector = MakeBeastWebSocketConnector(engine().main_thread(), {.ca_file = options.settings.ca_file},
                                                       [this](const std::string& name) {
                                                         const std::scoped_lock lock(mutex);
                                                         looked_up.push_back(name);
                                                         return std::vector<std::string>{"127.0.0.1"};
                                                       });
    const auto socket = connector->Connect(Concat("wss://", host, ':', secure.port(), "/ws"),
                                           {.on_open = [&] { verdicts.emplace_back("accepted"); },
                                            .on_error = [&](const std::string& error) { verdicts.push_back(error); }});
    SpinUntil([&] { return verdicts.size() == 5; });
    return verdicts;
  }

  const Certificate shown = Certificate::WithNames(
      "",
      "DNS:r4---sn-abc.example.com,DNS:ab--cd.test,DNS:a_b.test,DNS:game.test,DNS:xn--god-hoa.test,"
      "DNS:xn--n3h.test,DNS:127.0.0.2,IP:127.0.0.1");
  const demo::ServerHandlers handlers{.on_request = [](const auto&) { return demo::ServerReply{.body = "accepted"}; },
                                      .on_open = [](const auto&) {}};
  const demo::LoopbackServer secure{handlers, shown};
  const demo::LoopbackServer plain{handlers, std::nullopt};
  const TunnellingProxy tunnels{secure.port()};
  std::mutex mutex;
  std::vector<std::string> looked_up;  // by the WebSocket client, under the lock
};

// A name of ASCII characters stands as it is, for the name lookup and for the certificate, whatever IDNA says of it;
// only a name with other characters goes to its A-labels; a final dot names the same host.
TEST_F(AnyName, ANameThatDnsTakesIsTakenAsItStandsAndOnlyOtherLettersGoToALabels) {
  const struct {
    std::string host, plain_verdict, secure_verdict, looked_up;
  } cases[] = {
      {"r4---sn-abc.example.com", kAccepted, kAccepted, "r4---sn-abc.example.com"},
      {"AB--CD.test", kAccepted, kAccepted, "ab--cd.test"},
      {"a_b.test", kAccepted, kAccepted, "a_b.test"},
      {"game.test.", kAccepted, kAccepted, "game.test."},
      {"G\u00fcod.test.", kAccepted, kAccepted, "xn--god-hoa.test."},
      {"\u2603.test", kAccepted, kAccepted, "xn--n3h.test"},  // which IDNA2008 refuses and IDNA2003 took
      {"ab--ce.test", kAccepted, kWrongName, "ab--ce.test"},
      {"127.0.0.2.", kAccepted, kWrongIp, "127.0.0.2."},  // an IP address still, named by no iPAddress entry
      {"game..test", kEmptyLabel, kEmptyLabel, ""},
      {"game.test..", kEmptyLabel, kEmptyLabel, ""},
  };
  for (const auto& [host, plain_verdict, secure_verdict, name] : cases) {
    SCOPED_TRACE(host);
    EXPECT_THAT(VerdictsFor(host),
                ElementsAre(plain_verdict, plain_verdict, secure_verdict, secure_verdict, secure_verdict));
    const std::scoped_lock lock(mutex);
    EXPECT_EQ(looked_up, name.empty() ? std::vector<std::string>() : std::vector{name});
    looked_up.clear();
  }
}

TEST_F(TlsTrust, TheAuthoritiesAreReadOnceAndAnUnreadableFileIsNamed) {
  EXPECT_THAT(VerdictsOn(certificate), Each("accepted"));
  remove(options.settings.ca_file);
  EXPECT_THAT(VerdictsOn(certificate), Each("accepted"));
  Restart();
  EXPECT_THAT(VerdictsOn(certificate), Each(AllOf(HasSubstr("CA file"), HasSubstr("ca.pem"))));

  // Nobody writes to it: neither a connection nor the shutdown may wait for that.
  const std::filesystem::path pipe = folder / "pipe.pem";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Trust(pipe);
  EXPECT_THAT(VerdictsOn(certificate), Each(AllOf(HasSubstr("CA file"), HasSubstr("pipe.pem is not a regular file"))));
  Restart();
}

}  // namespace
}  // namespace storyshell
