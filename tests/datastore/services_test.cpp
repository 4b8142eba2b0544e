/*
 * Exercises the services that keep a typed model in one record each, and the notices sent to the
 * tokens in the token list. A service is loaded by id, its model is changed in place or replaced,
 * and the save sends the whole model as text. The token tests then let the server's list differ
 * from the cached one, or lose a reply, to show which entry a removal takes.
 */
#include "datastore/services.h"

#include "bootstrap/net_event_manager.h"
#include "datastore/notify_utils.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class DataServices : public GameTest {};

TEST_F(DataServices, SaveTheirModels) {
  const auto chapters = Await(BaseData::GetBaseDataByKey<ChapterUnlockService>("7"));
  // The getter hands out the live model, so this push is what SetData() sends.
  chapters->GetChapterUnlockData()->chapterIds.push_back(3);
  Await(chapters->SetData());
  EXPECT_EQ(sent.back().request["bizContent"], "{\n  \"chapterIds\": [\n    3\n  ],\n  \"currentChapterId\": 0\n}");
  EXPECT_EQ(sent.back().request["bizFields"], "ChapterUnlockData7");

  const auto memory = Await(BaseData::GetBaseDataByKey<RemoveAiMemoryService>("7"));
  // Loading a record that does not exist writes the default model to the server.
  EXPECT_EQ(OnServer("RemoveAiMemory7"), R"({"removeFlag":false,"roleIdList":[]})");
  Await(memory->SetRemoveAiMemoryData({true, {1}}));
  EXPECT_EQ(sent.back().request["bizContent"], R"({"removeFlag":true,"roleIdList":[1]})");
}

TEST_F(DataServices, RefuseAContentThatIsNotTheirModel) {
  const auto chapters = BaseData::Create<ChapterUnlockService>("C");
  for (const char* content : {"{", "[]", R"({"chapterIds":3})"}) {
    // The error reaches whoever adds the record, and the service keeps the model it had.
    EXPECT_THROW(Records().Add("C", MakeRecord(content, 1)), JsonError) << content;
  }
  EXPECT_THAT(chapters->GetChapterUnlockData()->chapterIds, IsEmpty());
}

class TokenList : public GameTest {
 protected:
  static std::string List(std::vector<TokenInfo> entries) {
    return ToCompact(ToJson(TokenInfoData{std::move(entries)}));
  }

  std::shared_ptr<TokenInfoService> Load(std::vector<TokenInfo> entries) {
    auto service = Await(BaseData::GetBaseDataByKey<TokenInfoService>(AvgKeys::TokenInfo));
    // Replaces whatever list an earlier Load in the same test left, then clears sent so that a
    // test counts its own requests only.
    Await(service->SetTokenInfoData({std::move(entries)}));
    sent.clear();
    return service;
  }

  const std::string key = "TokenInfoData100";
};

TEST_F(TokenList, RemovesTheFirstMatchOrWarns) {
  UseTestEnvironment();
  const auto service = Load({{7, "A"}, {3, "B"}});
  Await(service->AddTokenInfoData({7, "C"}));
  // Two entries have role 7; the first, A, goes and C stays. The second removal of B finds nothing
  // and warns with index -1.
  Await(service->RemoveTokenInfoByRoleId(7));
  Await(service->RemoveTokenInfoByToken("B"));
  Await(service->RemoveTokenInfoByToken("B"));
  EXPECT_EQ(OnServer(key), List({{7, "C"}}));
  EXPECT_THAT(service->GetTokenInfoData()->tokenInfoList, SizeIs(1));
  EXPECT_THAT(log->warnings(), ElementsAre("fail to remove tkList index = -1"));
  EXPECT_THROW(Await(std::make_shared<TokenInfoService>()->RemoveTokenInfoByRoleId(7)), std::logic_error);
}

TEST_F(TokenList, AfterAConflictRemovesItsOwnEntryOrNothing) {
  for (const bool by_role : {true, false}) {
    // In the first case A has moved from index 0 to 1, so removing by the old index would take the
    // newcomer. In the second, role 7 has a different token, which must stay even when removing by
    // role.
    for (const auto& [theirs, left] : {std::pair{List({{1, "new"}, {7, "A"}}), List({{1, "new"}})},
                                       {List({{7, "same role"}}), List({{7, "same role"}})}}) {
      const auto service = Load({{7, "A"}});
      WriteOnServer(key, theirs);
      Await(by_role ? service->RemoveTokenInfoByRoleId(7) : service->RemoveTokenInfoByToken("A"));
      EXPECT_THAT(sent, SizeIs(2));
      EXPECT_EQ(OnServer(key), left);
    }
  }
}

TEST_F(TokenList, ARemovalThatIsSentAgainRemovesNothingMore) {
  const auto service = Load({{7, "A"}, {7, "B"}});
  // The first request takes effect but its reply is lost, so the removal is sent again. Looking up
  // role 7 afresh would then take B too.
  mishaps = {{kLoseReply}};
  Await(service->RemoveTokenInfoByRoleId(7));
  EXPECT_EQ(OnServer(key), List({{7, "B"}}));
}

TEST_F(TokenList, ANoticeGoesToEachTokenOfTheRoleInTurn) {
  const auto service = Load({{7, "A"}, {3, "B"}, {7, ""}, {7, "C"}});
  usually = {.delay = 1s};
  Task<> sending = NotifyUtils::SendNotify(7, "text");
  EXPECT_THAT(sent, SizeIs(1));
  // Emptying the list after the first send does not stop the second, so the tokens are collected
  // before sending starts. Of the four entries, role 3 and the empty token are passed over.
  service->GetTokenInfoData()->tokenInfoList = {};
  Await(std::move(sending));
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_EQ(sent[0].text, R"({"sKey":"role-token-0001","targetTokens":"A","noticeContent":"text"})");
  EXPECT_EQ(sent[1].request["targetTokens"], "C");
}

TEST_F(TokenList, AGameMessageTravelsToTheRolesPlayers) {
  UseWebSocket();
  Load({{7, kToken}});
  const NetHandle system("test");
  int received = 0;
  system.AddLisenter(20001, [&](JsonRef) { ++received; });
  system.SendMsg(20001, 7, "{}");
  Advance(1s);
  // The handler refers to a local variable, so it must be removed before the test returns.
  system.RemoveLisenter(20001);
  EXPECT_EQ(sent.at(0).request["noticeContent"], R"({"msgType": 20001,"content":{}})");
  EXPECT_EQ(received, 1);
}

}  // namespace
}  // namespace storyshell
