/*
 * Feeds launch URLs to UrlManager and checks the parameters it keeps and what it writes to the
 * log. SetToken parses a URL, or the engine's deep link when given null, and replaces the
 * parameters only if all of it is valid. The manager is a singleton, so a later SetToken in a test
 * meets the parameters of an earlier one. Secrets must reach the log masked, however they are
 * spelled or escaped.
 */
#include "bootstrap/url_manager.h"

#include <string>

#include "platform/log/masking.h"

#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class LaunchUrl : public EngineTest {
 protected:
  static std::string Parameters() { return ToCompact(Json(UrlManager::instance().Token.value())); }
};

TEST_F(LaunchUrl, GivesTheParameters) {
  // Names become lower case and values keep theirs. The query may follow a "#", and a later "#"
  // ends it. A value stops at a second "=", so "k=v=w" gives "v".
  for (const auto& [url, parameters] : {
           std::pair{"https://h/p/#/?Env=Test&id=12#rest", R"({"env":"Test","id":"12"})"},
           {"app:open?k=v=w&empty=&=v", R"({"k":"v","empty":"","":"v"})"},
           {"https%3A%2F%2Fh%2F%3Fa%3D1%26b%3D%E6%B1%89", R"({"a":"1","b":"汉"})"},
           // A space keeps the URL escaped, and then so are the characters that have a meaning in it.
           {"https://h/?a=x%20y%26z%0A&b=1+1", R"({"a":"x y%26z%0A","b":"1+1"})"},
       }) {
    UrlManager::instance().SetToken(url);
    EXPECT_EQ(Parameters(), parameters);
  }
}

TEST_F(LaunchUrl, ABadOrEmptyOneChangesNothing) {
  // An empty URL is ignored, whereas the bad ones below throw.
  UrlManager::instance().SetToken("");
  EXPECT_EQ(UrlManager::instance().GetToken("env"), std::nullopt);
  UrlManager::instance().SetToken("https://h/?kept=1");
  // Among them are a missing host, a missing query, an empty last parameter, and "a" beside "A",
  // which are one name in lower case.
  for (const NullableText& url : std::vector<NullableText>{std::nullopt, "/p?a=1", "?a=b:c", "https://?a=1",
                                                           "https://h/", "https://h/?a=1&", "https://h/?a=1&A=2"}) {
    EXPECT_THROW(UrlManager::instance().SetToken(url), std::invalid_argument) << url.value_or("null");
  }
  EXPECT_EQ(Parameters(), R"({"kept":"1"})");
}

TEST_F(LaunchUrl, TheDeepLinkWinsAndIsLoggedMasked) {
  // Used because SetToken gets null. In the log only the last four characters of the token remain:
  // "abcdefgh" becomes "****efgh".
  engine().deep_link_url = "app://h?env=test&token=abcdefgh";
  UrlManager::instance().SetToken(std::nullopt);
  EXPECT_EQ(UrlManager::instance().GetToken("token"), "abcdefgh");
  EXPECT_THAT(log->infos(),
              ElementsAre("获取tokenapp://h?env=test&token=****efgh [env] => test\n[token] => ****efgh\n"));
}

TEST_F(LaunchUrl, UnescapingBringsNoPartOfATokenIntoTheLog) {
  UseTestEnvironment();
  // Unescaped, each of these puts a character into the token at which a search for its end could
  // stop too early, such as "#", a quote, a line break or "&k=".
  for (const char* escape : {"%23", "%22", "%0A", "%26", "%26k%3D", "/#"}) {
    UrlManager::instance().SetToken("https://h/?env=test&name=%E6%B1%89&token=head0000" + std::string(escape) +
                                    "secret0000=");
    EXPECT_THAT(log->text(), AllOf(StartsWith("url:https://h/?env=test&name=汉&token=***"), HasSubstr("[name] => 汉\n"),
                                   Not(HasSubstr("head")), Not(HasSubstr("secret"))));
    log->Clear();
  }
}

TEST_F(LaunchUrl, ShowsNoCredentialAndNoSpellingOfASecretName) {
  UseTestEnvironment();
  // Credentials stand before the host and inside a value, and some names hide "token" behind a
  // stray "/#", space or "+". Of the 17 characters in "bob:Passw0rdZebra" the log shows the last
  // four after 13 asterisks.
  UrlManager::instance().SetToken(
      "https://alice:Hunter2Secret99@h/?env=test&password=PlainPassw0rd&server=bob:Passw0rdZebra@good.test:20443"
      "&to/#ken=secret0000abcd&token =secret1111abcd&tok+en=secret2222abcd&sessionKey=secret3333abcd"
      "&user_token=abcd secret4444abcd");
  EXPECT_THAT(log->text(),
              AllOf(HasSubstr("[server] => *************ebra@good.test:20443\n"), Not(HasSubstr("Hunter2")),
                    Not(HasSubstr("PlainPass")), Not(HasSubstr("bob:")), Not(HasSubstr("secret"))));
}

TEST_F(LaunchUrl, ItsSecretsStayMaskedAloneAndOutlastOthersRemembered) {
  UseTestEnvironment();
  // Both passwords contain "=". The server value therefore ends at "bob:Passw0rd" in the list of
  // parameters, though not in the URL, and the two are masked differently.
  UrlManager::instance().SetToken(
      "https://alice:Hunter2=Secret99@h/?env=test&server=bob:Passw0rd=Zebra@good.test:20443&token= abc123"
      "&password=PlainPassw0rd&sessionkey=LaunchTok3n99");
  EXPECT_EQ(UrlManager::instance().GetToken("token"), " abc123");
  // As many other secrets as are remembered at most would push out those of the launch if all
  // shared one store.
  for (std::size_t i = 0; i < kMostRememberedSecrets; ++i) RememberSecret("other-player-token-" + std::to_string(i));
  // No parameter name stands beside the values here, so they can be masked only by being
  // remembered.
  EngineLog::Console("echoed Hunter2=Secret99 / PlainPassw0rd / LaunchTok3n99");
  EXPECT_THAT(log->text(), AllOf(HasSubstr("server=**************ebra@good.test:20443"), HasSubstr("[server] => *"),
                                 Not(HasSubstr("Hunter2")), Not(HasSubstr("Passw0rd")), Not(HasSubstr("abc1")),
                                 Not(HasSubstr("PlainPass")), Not(HasSubstr("LaunchTok"))));
}

TEST_F(LaunchUrl, ListsOrdinaryParametersInTheClear) {
  UseTestEnvironment();
  // The second URL stays escaped, and so does the "?" of its key.
  for (const char* url :
       {"https://h/?env=test&question%3Fmark=plainvalue", "https://h/?env=test&a+b=1&question%3Fmark=plainvalue"}) {
    UrlManager::instance().SetToken(url);
    // Starts at "mark]" because the name is listed with "?" for one URL and with its escape for
    // the other.
    EXPECT_THAT(log->text(), AllOf(HasSubstr("mark] => plainvalue\n"), Not(HasSubstr("*")))) << url;
    log->Clear();
  }
}

}  // namespace
}  // namespace storyshell
