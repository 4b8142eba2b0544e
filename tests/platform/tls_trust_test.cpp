#include <sys/stat.h>

#include <cstdlib>

#include "platform/http/http_client.h"
#include "platform/websocket/beast_websocket_connector.h"
#include "tests/platform/network_test.h"

namespace storyshell {
namespace {

using demo::Certificate;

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
  const std::string kAccepted = "accepted";
  const std::string kWrongName = "certificate refused: hostname mismatch";
  const std::string kWrongIp = "certificate refused: IP address mismatch";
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
