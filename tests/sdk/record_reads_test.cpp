#include "net/websocket_client.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class Reads : public BothTransportsTest {
 protected:
  Reads() {
    UseTestEnvironment();
    WriteOnServer("A", R"({"n":1})");
  }
  static JsonRef Named(const char* key) { return JsonRef::Object({{"bizFields", key}, {"bizContent", {{"n", 0}}}}); }
  static JsonRef Both() {
    return Parsed(R"({"paramList":[{"bizFields":"A","bizContent":"7"},{"bizFields":"B","bizContent":"8"}]})");
  }
};

TEST_P(Reads, GetYieldsTheReplyAndThenTheCachedRecordWhileRefreshAlwaysAsks) {
  EXPECT_EQ(Await(Sdk().GetGlobalDataAsync(Named("A")))["errorCode"], 0);
  EXPECT_EQ(ToCompact(*Records().Get("A")), R"({"bizContent":"{\"n\":1}","dataVersion":1})");
  WriteOnServer("A", R"({"n":2})");
  EXPECT_EQ(Await(Sdk().GetGlobalDataAsync(Named("A"))), Records().Get("A"));
  EXPECT_THAT(sent, SizeIs(1));

  mishaps = {{kRefuse}, {kRefuse}};
  EXPECT_TRUE(Await(Sdk().RefreshGlobalDataAsync(Named("A"), 3)));
  EXPECT_EQ(InCache("A"), R"({"n":2})");
  EXPECT_THAT(log->warnings(), ElementsAre("Retrying due to errorCode != 0. Retry count: 1",
                                           "Retrying due to errorCode != 0. Retry count: 2"));
  EXPECT_FALSE(Await(Sdk().RefreshGlobalDataAsync(Named("A"), 0)));
  EXPECT_THAT(log->errors(), ElementsAre("refresh 失败A"));
}

TEST_P(Reads, InitCreatesOnlyWhatIsMissing) {
  EXPECT_EQ(Compacted(Await(Sdk().InitGlobalDataAsync(Named("A")))),
            R"({"bizFields":"A","bizContent":"{\"n\":1}","dataVersion":1})");
  EXPECT_TRUE(Await(Sdk().InitGlobalDataHttpAsync(Named("B"))));
  EXPECT_FALSE(sent.back().over_websocket);
  EXPECT_EQ(InCache("A") + InCache("B"), R"({"n":1}{"n":0})");
}

TEST_P(Reads, BatchesCacheEachRecordUnderItsOwnKey) {
  EXPECT_THAT(ParseJson(Await(Sdk().BatchGetGlobalParamAsync(Both())).value()), SizeIs(1));
  EXPECT_EQ(InCache("A"), R"({"n":1})");
  EXPECT_EQ(ParseJson(Await(Sdk().BatchInitGlobalDataAsync(Both())).value())["errorCode"], 0);
  EXPECT_EQ(InCache("A") + InCache("B"), R"({"n":1}8)");
  EXPECT_THAT(ParseJson(Await(Sdk().BatchUpdateGlobalParamAsync(Both())).value()), SizeIs(2));
  EXPECT_EQ(InCache("A") + InCache("B"), "78");

  EXPECT_EQ(Await(Sdk().BatchGetGlobalParamAsync(Parsed(R"({"paramList":[]})"))), "[]");
  EXPECT_EQ(ErrorOf([&] { Await(Sdk().BatchInitGlobalDataAsync(JsonRef::Object())); }),
            "Error: analyzeStr returned null or empty for bizFields.");
}

TEST_P(Reads, AResponseOfTheWrongShapeIsLoggedAndNotTriedAgain) {
  AnswerNext(R"({"errorCode":0,"response":[{"bizFields":"A","bizContent":"1"},{"bizContent":"2"}]})");
  EXPECT_EQ(Await(Sdk().BatchGetGlobalParamAsync(Both())), std::nullopt);
  EXPECT_EQ(ToCompact(*Records().Get("A")), R"({"bizContent":"1","dataVersion":null})");
  AnswerNext(R"({"errorCode":0,"response":[]})");
  EXPECT_EQ(Await(Sdk().InitGlobalDataAsync(Named("B"))), std::nullopt);
  AnswerNext(R"({"errorCode":0,"response":[1]})");
  EXPECT_FALSE(Await(Sdk().RefreshGlobalDataAsync(Named("B"), 3)));
  EXPECT_THAT(log->exceptions(), SizeIs(3));
  EXPECT_THAT(log->errors(), IsEmpty());

  AnswerNext(R"({"errorCode":0,"response":{"bizContent":"1"}})");
  EXPECT_TRUE(Await(Sdk().GetGlobalDataAsync(Named("B"))));
  EXPECT_FALSE(Records().Get("B"));
  EXPECT_THAT(sent, SizeIs(4));
}

TEST_P(Reads, TheParameterUpdateGetsOneTry) {
  mishaps = {{kRefuse}};
  const Duration took =
      TimeOf([&] { EXPECT_EQ(Await(Sdk().BatchUpdateGlobalIntegerParamAsync(Named("A"))), std::nullopt); });
  EXPECT_EQ(took, 100ms + (GetParam() ? kFrame : 0s));
  EXPECT_THAT(sent, SizeIs(1));
}

TEST_P(Reads, InitReportsSilenceWithTheSocketsStateAndCreatesNoClient) {
  if (!GetParam()) WebsocketClient::instance().Destroy();
  usually = {kIgnore};
  EXPECT_EQ(Await(Sdk().InitGlobalDataAsync(Named("A"))), std::nullopt);
  EXPECT_THAT(log->errors(),
              ElementsAre(StartsWith(Concat("InitGlobalDataAsync response----", GetParam() ? "Open" : "", "  {"))));
  EXPECT_EQ(WebsocketClient::Existing() != nullptr, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Transport, Reads, testing::Bool());

}  // namespace
}  // namespace storyshell
