/*
 * Drives HttpManager against a scripted game server and checks the retry timing, the log, the
 * exact text sent and what the caller gets back. Ask makes one server-time request and waits for
 * its result, where std::nullopt stands for no reply. A test sets the server's behaviour
 * beforehand: mishaps is used up one entry per exchange, and usually applies when none is left.
 */
#include "net/http_manager.h"

#include <set>

#include "net/error_code.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class HttpTransport : public GameTest {
 protected:
  HttpTransport() { UseTestEnvironment(); }
  static HttpManager& Http() { return HttpManager::instance(); }
  Reply Ask() { return Await(Http().GetServerTimeAsyncApi(Parsed(R"({"sKey":"k"})"))); }
};

TEST_F(HttpTransport, WaitsBetweenFailedExchangesButNotAfterTheLast) {
  // Three attempts with a pause of 1 s between them make two pauses, so 2 s.
  usually = {kIgnore};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Ask(), std::nullopt); }), 2s);
  EXPECT_THAT(log->infos(),
              ElementsAre("Error: no reply", "Retrying...", "Error: no reply", "Retrying...", "Error: no reply"));

  mishaps = {{kIgnore}, {kAnswer, "second"}};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Ask(), "second"); }), 1s);
}

TEST_F(HttpTransport, TriesAgainAtOnceAfterAReplyThatCannotBeOpened) {
  for (const auto& [body, cipher_errors] : {std::pair{R"({"errorCode":0})", 0}, {"", 3}, {"AAAA", 3}}) {
    log->Clear();
    // Three garbled replies use up the three attempts, so the first Ask fails. The list is then
    // empty, and the second Ask must succeed.
    mishaps.assign(3, {kGarble, body});
    EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Ask(), std::nullopt); }), 0s);
    EXPECT_THAT(log->infos(), SizeIs(3));
    EXPECT_THAT(log->errors(), SizeIs(cipher_errors));
    EXPECT_THAT(Ask().value(), HasSubstr(R"("errorCode":0)"));
  }
}

TEST_F(HttpTransport, HandsOnWhateverDecrypts) {
  // An empty plaintext is still a reply, unlike std::nullopt. The byte 0xFF is not valid UTF-8 and
  // arrives as U+FFFD.
  for (const auto& [plaintext, reply] : {std::pair{"", ""}, {"not JSON", "not JSON"}, {"a\xFF", "a\uFFFD"}}) {
    AnswerNext(plaintext);
    EXPECT_EQ(Ask(), reply);
  }
}

TEST_F(HttpTransport, SendsNothingWithoutAUsableKeyOrRequest) {
  EXPECT_THROW(Await(Http().JoinRoom(nullptr)), JsonError);
  for (const auto& pairs : std::vector<std::vector<CipherPair>>{{}, {{"short", "iv"}}}) {
    // The pairs take effect through Restart, after which the test signs in again.
    options.settings.cipher_pairs = pairs;
    Restart();
    SignIn();
    EXPECT_EQ(Ask(), std::nullopt);
  }
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(HttpTransport, DrawsEveryPairButTheLast) {
  struct Tap : HttpClient {
    Task<HttpResponse> Send(HttpRequest request) override {
      drawn.insert(demo::ParseForm(request.body).at("kIndex"));
      return network->Send(std::move(request));
    }
    std::shared_ptr<HttpClient> network;
    std::set<std::string> drawn;
  };
  const auto tap = std::make_shared<Tap>();
  // Installs the tap and hands it the former client in one step. This has to precede Restart, so
  // that the restarted engine sends through the tap.
  tap->network = std::exchange(options.http, tap);
  Restart();
  SignIn();
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(Ask());
  EXPECT_THAT(tap->drawn, ElementsAre("0", "1", "2", "3"));
}

TEST_F(HttpTransport, SomeEndpointsSendIndentedTextAndOneTakesAMap) {
  const JsonRef request = Parsed(R"({"b":1,"a":2})");
  TextMap map{{"sKey", "k"}, {"a", "1"}};
  Await(Http().GetRoleParamAsyncApi(request));
  Await(Http().GetGoldCoinAsync(request));
  Await(Http().ClearAllAsync(map));
  EXPECT_EQ(sent.at(0).text, R"({"b":1,"a":2})");
  EXPECT_EQ(sent.at(1).text, "{\n  \"b\": 1,\n  \"a\": 2\n}");
  EXPECT_EQ(sent.at(1).path, "/app/h5/sdk/brand/getGoldCoinAsync");
  EXPECT_EQ(sent.at(2).text, R"({"sKey":"k","a":"1"})");
}

TEST(ErrorResults, HaveAMessageOnlyForAKnownCode) {
  const ErrorResult known = ErrorFunctions::ErrorFn(10010, "Update", 7, {});
  EXPECT_EQ(known.ErrorMessage, "更新失败，请更新dataVersion");
  EXPECT_EQ(std::any_cast<int>(known.Data), 7);
  // An unknown code gives no message at all, rather than an empty one.
  EXPECT_EQ(ErrorFunctions::ErrorFn(10021, std::nullopt, {}, {}).ErrorMessage, std::nullopt);
}

}  // namespace
}  // namespace storyshell
