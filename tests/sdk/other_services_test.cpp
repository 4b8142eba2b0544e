#include "bootstrap/url_manager.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class Services : public BothTransportsTest {
 protected:
  static JsonRef Signed(const char* more = "{}") {
    JsonRef request = Parsed(more);
    request["sKey"] = kToken;
    return request;
  }
};

TEST_P(Services, GenerateOneIdUnlessToldHowMany) {
  for (const auto& [request, count] :
       {std::pair{"{}", 1}, {R"({"generateCount":""})", 1}, {R"({"generateCount":5})", 5}}) {
    EXPECT_THAT(Await(Sdk().GetGenerateIdAsync(Parsed(request)))["response"], SizeIs(count));
  }
}

TEST_P(Services, CheckTheirRequestBeforeSending) {
  EXPECT_EQ(ErrorOf([&] { Await(Sdk().SendNotifyAsync(Parsed(R"({"targetTokens":""})"))); }),
            "Error: analyzeStr returned null or empty for roleId.");
  EXPECT_EQ(ErrorOf([&] { Await(Sdk().SendNotifyAsync(Parsed(R"({"targetTokens":"t"})"))); }),
            "Error: analyzeStr returned null or empty for noticeContent.");
  const std::string no_token = "Error: getToken returned null or empty.";
  EXPECT_EQ(ErrorOf([&] { Await(Sdk().GetGoldCoinAsync(JsonRef::Object())); }), no_token);
  Sdk().initSdk(std::nullopt, "test");
  EXPECT_EQ(ErrorOf([&] { Sdk().getServerTime(); }), no_token);
  EXPECT_EQ(Await(Sdk().ClearAllAsync()), std::nullopt);
  EXPECT_THAT(sent, IsEmpty());
}

TEST_P(Services, CountAndSpendCoins) {
  EXPECT_TRUE(Await(Sdk().DeductGoldCoinAsync(Signed(R"({"number":30})"))));
  EXPECT_FALSE(Await(Sdk().DeductGoldCoinAsync(Signed(R"({"number":71})"))));
  EXPECT_EQ(Await(Sdk().GetGoldCoinAsync(Signed())), 70);
}

TEST_P(Services, ReportACoinFailureAsZeroOrFalse) {
  UseTestEnvironment();
  const Duration round_trip = GetParam() ? kFrame : 0s;
  usually = {kAnswer, R"({"errorCode":1,"errorMessage":"no purse"})"};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Await(Sdk().GetGoldCoinAsync(Signed())), 0); }), 100ms + round_trip);
  EXPECT_EQ(TimeOf([&] { EXPECT_FALSE(Await(Sdk().DeductGoldCoinAsync(Signed()))); }), round_trip);
  EXPECT_THAT(log->warnings(), IsEmpty());
  for (const demo::Mishap& mishap : {demo::Mishap{kAnswer, R"({"errorCode":0})"}, demo::Mishap{kIgnore}}) {
    usually = mishap;
    EXPECT_EQ(Await(Sdk().GetGoldCoinAsync(Signed())), 0);
    EXPECT_FALSE(Await(Sdk().DeductGoldCoinAsync(Signed())));
  }
  EXPECT_THAT(log->exceptions(), SizeIs(2));
  EXPECT_THAT(log->errors(), ElementsAre("no purse", "no purse", StartsWith("GetGoldCoinAsync update response "),
                                         StartsWith("DeductGoldCoinAsync")));
}

TEST_P(Services, ClearTheCacheAndThenTheServer) {
  WriteOnServer("A", "1");
  for (const char* key : {"A", "unlisted"}) Records().Add(key, MakeRecord("1", 1));
  mishaps = {{}};
  usually = {kIgnore};
  EXPECT_EQ(Await(Sdk().ClearAllAsync()), std::nullopt);
  EXPECT_TRUE(!Records().Get("A") && Records().Get("unlisted"));
  usually = {};
  EXPECT_TRUE(Await(Sdk().ClearAllAsync()));
  EXPECT_THROW(OnServer("A"), std::out_of_range);
}

TEST_P(Services, ListPlayersAndRoleData) {
  EXPECT_EQ(ToCompact(*Await(Sdk().GetSdkPlayerList())), R"({"simulateFlag":true,"sdkPlayerList":[]})");
  AnswerNext(R"({"response":{"sdkPlayerList":{}}})");
  EXPECT_EQ(ToCompact(*Await(Sdk().GetSdkPlayerList())), R"({"simulateFlag":null,"sdkPlayerList":null})");
  usually = {kIgnore};
  EXPECT_ANY_THROW(Await(Sdk().GetSdkPlayerList()));
  EXPECT_EQ(Await(Sdk().GetAllDataAsync(JsonRef::Object())), GetParam() ? Reply("") : std::nullopt);
  EXPECT_FALSE(sent.back().request.contains("sKey"));
}

TEST_P(Services, PostFileOnlyChecksTheStorageSettings) {
  const auto post = [&] { return Await(Sdk().PostFileAsync("name", "text")); };
  EXPECT_EQ(post(), std::nullopt);
  AnswerNext(R"({"errorCode":0,"response":{"errorCode":5}})");
  EXPECT_THAT(post().value(), HasSubstr("5"));
  for (const char* reply :
       {"{}", R"({"response":{}})", R"({"response":{"errorCode":0,"resultMap":{"endpoint":""}}})"}) {
    AnswerNext(reply);
    EXPECT_THROW(post(), JsonError) << reply;
  }
}

TEST_P(Services, SomeAlwaysUseHttp) {
  UrlManager::instance().SetToken("https://h/?project_id=12");
  Records().AddKeyValue("roomId", "r");
  EXPECT_EQ(Await(GameServerSdk::JoinRoom()), 1);
  EXPECT_EQ(ToCompact(sent.at(0).request), R"({"gameId":"12","userId":"","roomId":"r","token":""})");
  AnswerNext(R"({"response":true})");
  EXPECT_EQ(Await(GameServerSdk::JoinRoom()), 0);
  EXPECT_EQ(Await(GameServerSdk::getSdkTokenAsync(JsonRef::Object())), "sample-role-token");
  EXPECT_EQ(Await(Sdk().AddErrorMsgAsync("oops")), "recorded");
  EXPECT_EQ(ToCompact(sent.back().request), R"({"errorMsg":"oops"})");

  usually = {kAnswer, "{}"};
  EXPECT_THROW(Await(GameServerSdk::JoinRoom()), JsonError);
  Sdk().test();
  usually = {kIgnore};
  EXPECT_EQ(Await(GameServerSdk::JoinRoom()), 0);
  EXPECT_EQ(Await(GameServerSdk::getSdkTokenAsync(JsonRef::Object())), std::nullopt);
  EXPECT_EQ(Await(Sdk().AddErrorMsgAsync("oops")), std::nullopt);
  EXPECT_THAT(log->errors(), ElementsAre(StartsWith("JoinRoom is null{"), "getSdkTokenAsync is null{}"));
  EXPECT_THAT(sent, Each(testing::Field(&demo::Exchange::over_websocket, false)));
}

INSTANTIATE_TEST_SUITE_P(Transport, Services, testing::Bool());

}  // namespace
}  // namespace storyshell
