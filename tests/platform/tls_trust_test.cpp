#include <sys/stat.h>

#include <cstdlib>

#include "platform/http/http_client.h"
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

TEST_F(TlsTrust, ATrustedCertificateMustAlsoNameTheHost) {
  const auto wrong_name = ElementsAre(HasSubstr("subject name"), HasSubstr("mismatch"));
  const Certificate by_name = Certificate::ForName("localhost");
  Trust(by_name.WriteCaFile(folder / "name.pem"));
  EXPECT_THAT(VerdictsOn(by_name, "localhost"), Each("accepted"));
  EXPECT_THAT(VerdictsOn(by_name, "127.0.0.1"), wrong_name);

  const Certificate elsewhere = Certificate::ForName("elsewhere.example");
  Trust(elsewhere.WriteCaFile(folder / "elsewhere.pem"));
  EXPECT_THAT(VerdictsOn(elsewhere, "localhost"), wrong_name);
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
