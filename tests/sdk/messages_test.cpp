/*
 * Tests how notices are fetched from the server, filtered and handed to listeners, and how
 * messages pushed by id are handled. A poll sends the stored offset, goes through the items of the
 * reply and moves the offset on; each notice is checked for age and against a list of seen ids in
 * the preferences before its listener is called. Most tests put notices on the demo server and
 * poll, others call MessageHandler directly. The listener, the handler table and the custom
 * handler are shared by the whole process, so the fixture has to undo what it sets.
 */
#include "bootstrap/net_event_manager.h"
#include "bootstrap/url_manager.h"
#include "net/message_str.h"
#include "platform/crypto/sha256.h"
#include "platform/json/json_record.h"
#include "platform/storage/preferences.h"
#include "sdk/message_handler.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class Messages : public GameTest {
 protected:
  static constexpr int kType = 7;
  // The 12 and the draft in this key are the project id and status from the address in Launch.
  static constexpr const char* kSeenKey = "project.12user.status.draft";

  Messages() {
    Launch();
    NetEventManager::instance().AddListener("test", kType, [this](JsonRef content) {
      // Lets a test make the listener fail through the notice it sends.
      if (content["n"] == "throw") throw std::runtime_error("the handler failed");
      received.push_back(ToText(content["n"]));
    });
  }
  // The listener and the custom handler hold a pointer to this fixture and would otherwise be
  // called after its end. Filling the table again removes handlers that a test registered.
  ~Messages() override {
    NetEventManager::instance().RemoveListener("test", kType);
    MessageHandler::InitMessageHandler();
    MessageHandler::CustonMessageHandler = nullptr;
  }

  void Launch() {
    UrlManager::instance().SetToken("https://h/?env=test&project_id=12&project_status=draft");
    // Lines logged while the address is taken in are dropped, so that tests can compare whole
    // lists of log lines.
    log->Clear();
  }
  // The age is taken off the present time, so a negative age gives a notice sent in the future.
  Json Notice(const char* n, Duration age = {}) {
    return {{"mediaConstructor", 1879216127},
            {"msgPreContent", {{"noticeContent", {{"msgType", kType}, {"content", {{"n", n}}}}}}},
            {"msgSendTime", engine().time().UnixMilliseconds() - age / 1ms}};
  }
  void PutOnServer(std::initializer_list<Json> items) {
    server->WithModel(
        [&](demo::GameModel& model) { model.notices[kToken].insert(model.notices[kToken].end(), items); });
  }
  static void Poll(HttpCallBack callback = {}) { Sdk().GetNewMessage(JsonRef::Object(), std::move(callback)); }

  std::vector<std::string> received;
};

TEST_F(Messages, APollGoesOnFromTheLastOffset) {
  // The middle item is of another kind and reaches no listener, but it still counts for the
  // offset: 1 + 3 items = 4.
  PutOnServer({Notice("a"), {{"mediaConstructor", "1879179402"}}, Notice("b")});
  std::vector<int> codes;
  Poll([&](int code, const std::string& /*content*/) { codes.push_back(code); });
  Poll();
  EXPECT_THAT(received, ElementsAre("a", "b"));
  // The callback runs once for each notice, not once for the poll.
  EXPECT_THAT(codes, ElementsAre(1, 1));
  EXPECT_EQ(sent.at(0).text, R"({"sKey":"role-token-0001","offset":"1","rows":128})");
  EXPECT_EQ(sent.at(1).request["offset"], "4");
}

TEST_F(Messages, EachNoticeArrivesOnceAcrossOverlappingPollsASceneChangeAndARestart) {
  // An entry of another form in the stored list must not make notices of that kind count as seen.
  engine().preferences().Set(kSeenKey, R"(["1879216127"])");
  // The two called "a" differ by a millisecond in their send time, which makes them two notices.
  PutOnServer({Notice("a"), Notice("b"), Notice("a", 1ms)});
  // Both polls are under way at once with the same offset, so both replies carry the same notices.
  mishaps = {{.delay = 1s}, {.delay = 2s}};
  Poll();
  Poll();
  Advance(2s);
  scene().Load();
  SignIn();
  Poll();
  EXPECT_THAT(received, ElementsAre("a", "b", "a"));

  Restart();
  SignIn();
  Launch();
  PutOnServer({Notice("c")});
  Poll();
  // The offset does not survive a restart. From here only the stored list keeps the first three
  // from being handled again.
  EXPECT_EQ(sent.back().request["offset"], "1");
  EXPECT_THAT(received, ElementsAre("a", "b", "a", "c"));

  Restart();
  Launch();
  scene().Load();
  SignIn();
  Poll();
  EXPECT_THAT(received, SizeIs(4));
}

TEST_F(Messages, OnePollGoesThroughTheFullPagesHoweverManyOverlap) {
  // Too old to be handled, but they fill two pages of 128 and part of a third.
  for (int i = 0; i < 300; ++i) PutOnServer({Notice("old", 1h)});
  PutOnServer({Notice("fresh")});
  // Given to requests in the order they are sent: the three polls, then the second page.
  mishaps = {{.delay = 1s}, {.delay = 1s}, {.delay = 5s}, {.delay = 1s}};
  int calls = 0;
  Poll([&](int /*code*/, const std::string& /*content*/) { ++calls; });
  Poll();
  Poll();
  Advance(5s);
  EXPECT_THAT(received, ElementsAre("fresh"));
  EXPECT_EQ(calls, 301);
  Poll();
  std::vector<std::string> offsets;
  std::ranges::transform(sent, std::back_inserter(offsets),
                         [](const auto& poll) { return MemberText(poll.request, "offset"); });
  // Three overlapping polls, but one run through the pages: 1 + 128 = 129, then 257, then 257 + 45
  // = 302.
  EXPECT_THAT(offsets, ElementsAre("1", "1", "1", "129", "257", "302"));
}

TEST_F(Messages, AFullPageThatDoesNotMoveTheOffsetForwardIsTheLast) {
  Records().Add("VOR_MESSAGE_OFFSET", JsonRef::Object({{"offset", "9"}}));
  // The same offset, none, and a lower one. With 128 items each page is full and would otherwise
  // ask for the next, without end.
  for (const Json& seqno : {Json(9), Json(), Json(5)}) {
    AnswerNext(
        ToCompact({{"errorCode", 0},
                   {"response", {{"seqno", seqno}, {"dialogMessageList", Json::array_t(128, Json::object())}}}}));
    Poll();
  }
  EXPECT_THAT(sent, SizeIs(3));
  // The lower offset is stored even though it ends the run.
  EXPECT_EQ(Records().Get("VOR_MESSAGE_OFFSET")["offset"], "5");
}

TEST_F(Messages, TheStoredListDecidesWhatWasSeen) {
  const std::string notice = ToText(Notice("a")["msgPreContent"]);
  const std::int64_t now = engine().time().UnixMilliseconds();
  for (int i = 0; i < 2; ++i) MessageHandler::OnUpdatePage("id", notice, now);
  EXPECT_THAT(received, ElementsAre("a"));

  const std::string seen = engine().preferences().Get(kSeenKey);
  // With the stored list emptied the notice is new again, and with the list put back it is seen. A
  // copy kept in memory would fail one of the two.
  engine().preferences().Set(kSeenKey, "");
  MessageHandler::OnUpdatePage("id", notice, now);
  engine().preferences().Set(kSeenKey, seen);
  MessageHandler::OnUpdatePage("id", notice, now);
  EXPECT_THAT(received, ElementsAre("a", "a"));

  // Another project has another key and so a list of its own.
  UrlManager::instance().SetToken("https://h/?project_id=13");
  MessageHandler::OnUpdatePage("id", notice, now);
  EXPECT_THAT(received, ElementsAre("a", "a", "a"));
}

TEST_F(Messages, TheStoredListHoldsTheUnspentIdsInTheOrderAdded) {
  // An id is the send time, the message id and the hash of the content.
  const auto id = [](std::int64_t send_time, const std::string& content) {
    return Concat(send_time, ":id:", Sha256Hex(AsBytes(content)));
  };
  const std::int64_t start = engine().time().UnixMilliseconds();
  const std::string recent = id(start - 1000, "recent");
  // Of these three entries only the recent one may stay: the first is not an id, and the second is
  // 30 seconds old. The list is also written back without its spaces.
  engine().preferences().Set(
      kSeenKey, Concat(R"([ "another form", ")", id(start - 30'000, "spent"), R"(", ")", recent, R"(" ])"));
  std::vector<std::string> expected = {recent};
  const auto notice = [&](const char* n) {
    const std::string content = ToText(Notice(n)["msgPreContent"]);
    const std::int64_t now = engine().time().UnixMilliseconds();
    MessageHandler::OnUpdatePage("id", content, now);
    expected.push_back(id(now, content));
    EXPECT_EQ(engine().preferences().Get(kSeenKey), ToCompact(ToJson(expected))) << n;
  };
  for (const char* n : {"a", "b", "c"}) notice(n);
  // The recent id is now 21 seconds old and goes. The other three are exactly 20 seconds old,
  // which is still within the limit.
  Frame(20s);
  expected.erase(expected.begin());
  notice("d");
  EXPECT_THAT(received, ElementsAre("a", "b", "c", "d"));
}

TEST_F(Messages, AStoredListThatCannotBeReadIsReplaced) {
  const std::string notice = ToText(Notice("a")["msgPreContent"]);
  const std::int64_t now = engine().time().UnixMilliseconds();
  int handled = 0;
  // In turn: no JSON, an object, an array cut short, and null. Each is logged once, taken as
  // nothing seen, and replaced by a list with the new id, so the second call finds the notice
  // there.
  for (const char* stored : {"would not parse", R"({"a":1})", R"(["x")", "null"}) {
    engine().preferences().Set(kSeenKey, stored);
    log->Clear();
    MessageHandler::OnUpdatePage("id", notice, now);
    EXPECT_THAT(received, SizeIs(++handled)) << stored;
    EXPECT_THAT(log->errors(), ElementsAre(HasSubstr(kSeenKey))) << stored;
    EXPECT_THAT(ParseJson(engine().preferences().Get(kSeenKey)), SizeIs(1)) << stored;
    MessageHandler::OnUpdatePage("id", notice, now);
    EXPECT_THAT(received, SizeIs(handled)) << stored;
  }
}

TEST_F(Messages, OldNoticesAreDroppedAndForgotten) {
  Json ancient = Notice("ancient");
  // Subtracting this from the present time would overflow a signed 64-bit number; the notice must
  // still count as old.
  ancient["msgSendTime"] = INT64_MIN;
  // The limit is inclusive: 20,000 ms passes and 20,001 ms does not. A send time in the future
  // passes too.
  PutOnServer({Notice("just in time", 20'000ms), Notice("late", 20'001ms), ancient, Notice("early", -1s)});
  Poll();
  EXPECT_THAT(received, ElementsAre("just in time", "early"));
  EXPECT_THAT(log->infos(), Contains("Meseeage发送时间超过了20001:ms"));

  Advance(30s, 1s);
  PutOnServer({Notice("new")});
  Poll();
  // The ids of the two earlier notices have expired and are cleared out when the new one is
  // stored.
  EXPECT_THAT(ParseJson(engine().preferences().Get(kSeenKey)), SizeIs(1));
}

TEST_F(Messages, ABadItemOrHandlerDoesNotTakeTheRestWithIt) {
  // An item that is no object, one whose content does not parse, and one whose listener throws,
  // all ahead of a good one.
  PutOnServer({1, {{"mediaConstructor", "1879216127"}, {"msgPreContent", "{"}}, Notice("throw"), Notice("last")});
  Poll();
  EXPECT_THAT(received, ElementsAre("last"));
  EXPECT_THAT(log->infos(), Contains("the handler failed"));
}

TEST_F(Messages, AFailedPollLeavesTheOffset) {
  // The fourth reply has a usable offset next to an error code, and it must be ignored all the
  // same.
  for (const char* reply :
       {"", "[]", R"({"errorCode":0})", R"({"errorCode":1,"response":{"seqno":9,"dialogMessageList":[]}})",
        R"({"errorCode":0,"response":{"seqno":null,"dialogMessageList":[]}})"}) {
    AnswerNext(reply);
    Poll();
    EXPECT_FALSE(Records().Get("VOR_MESSAGE_OFFSET")) << reply;
  }
  Sdk().initSdk("", "test");
  Poll();
  // The poll after initSdk sent no request: these are the five from the loop.
  EXPECT_THAT(sent, SizeIs(5));
  EXPECT_THAT(log->warnings(), ElementsAre(StartsWith("get newmesage fail {")));
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("\"errorCode\": 1"), "user Token is null"));
}

TEST_F(Messages, APushedRecordReplacesOnlyAnOlderOne) {
  const auto push = [](const Json& version) {
    // The content repeats the version, so what the cache returns tells which record won. A text
    // "4" that had replaced the number 4 would come back in quotes.
    const Json record = {{"bizFields", "R"}, {"bizContent", ToCompact(version)}, {"dataVersion", version}};
    MessageHandler::OnMessage(MessageStr::UpdateGlobalProperty, ToCompact(record), 0);
    return InCache("R");
  };
  EXPECT_EQ(push(""), "\"\"");
  EXPECT_EQ(push(4), "4");
  EXPECT_EQ(push("4"), "4");
  // Too large for 32 bits, so versions have to be compared as 64-bit numbers.
  EXPECT_EQ(push(5'000'000'000), "5000000000");
  EXPECT_EQ(push(4'999'999'999), "5000000000");
  EXPECT_EQ(push("x"), "5000000000");
  EXPECT_THAT(log->infos(), ElementsAre("version emptyR"));
  EXPECT_THAT(log->errors(), ElementsAre("x 5000000000", testing::_, HasSubstr("bizFields")));
}

TEST_F(Messages, ACustomMessageNeedsALaterTimestampOrNone) {
  MessageHandler::CustonMessageHandler = [&](const std::string& id, const std::string& text) {
    received.push_back(id + text);
  };
  // The first is taken. The next two are not later than 1000, one of them being a number in text
  // form, and the empty content is dropped. The last has no timestamp and passes.
  for (const char* content :
       {R"({"timestamps":1000})", R"({"timestamps":"1000"})", R"({"timestamps":999})", "", "{}"}) {
    const Json notice = {{"messageid", 3}, {"messageContent", content}};
    MessageHandler::OnMessage(MessageStr::CustomMessage, ToCompact({{"noticeContent", ToCompact(notice)}}), 0);
  }
  EXPECT_THAT(received, ElementsAre(R"(3{"timestamps":1000})", "3{}"));
  EXPECT_THROW(MessageHandler::OnMessage(MessageStr::CustomMessage, R"({"noticeContent":{}})", 0), JsonError);
}

TEST_F(Messages, RegisteredHandlersLastUntilTheTableIsFilledAgain) {
  // Registering an id that is already in the table logs a warning, but the new handler takes its
  // place.
  for (const std::string id : {"mine", MessageStr::GetAllRoleParam}) {
    MessageHandler::RegisterMsgHandlers(
        id, [&](const std::string& got, const std::string&, std::int64_t) { received.push_back(got); });
  }
  for (const char* id : {"mine", "getallroleparam", "mine"}) MessageHandler::OnMessage(id, "", 0);
  // Called for its effect: it fills the table afresh, after which "mine" is unknown.
  MessageHandler::instance();
  MessageHandler::OnMessage("mine", "", 0);
  EXPECT_THAT(received, ElementsAre("mine", "getallroleparam", "mine"));
  EXPECT_THAT(log->warnings(), ElementsAre("重复注册网络消息'getallroleparam'", "未知网络消息'mine'"));
}

}  // namespace
}  // namespace storyshell
