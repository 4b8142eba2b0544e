#include "platform/task/waits.h"
#include "sdk/url_data.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

// The player's cache holds version 1 and has edited it into kMine; meanwhile another player has written kTheirs.
constexpr const char* kOriginal = R"({"n":0,"list":[1]})";
constexpr const char* kMine = R"({"mine":true})";
constexpr const char* kTheirs = R"({"n":5,"list":[1,2]})";

struct WriteCase {
  std::string name;
  std::function<Task<NullableText>(GameServerSdk&, JsonRef, int)> write;
  std::string reapplied;  // to kTheirs
  Json version_when_uncached;
  int local_notices = 0;
  bool warns_of_silence = false;
  bool versioned = true;
  bool http_only = false;
};

const WriteCase kCases[] = {
    {.name = "UpdateGlobalDataWithDataVersionAsync",
     .write = &GameServerSdk::UpdateGlobalDataWithDataVersionAsync,
     .reapplied = R"({"n":5,"list":9})",
     .version_when_uncached = "0",
     .warns_of_silence = true},
    {.name = "UpdateGlobalDataWithDataVersionHttpAsync",
     .write = &GameServerSdk::UpdateGlobalDataWithDataVersionHttpAsync,
     .reapplied = R"({"n":5,"list":9})",
     .version_when_uncached = "0",
     .warns_of_silence = true,
     .http_only = true},
    {.name = "BatchUpdateGlobalDataWithDataVersionAsync",
     .write =
         [](GameServerSdk& sdk, JsonRef json, int tries) {
           return sdk.BatchUpdateGlobalDataWithDataVersionAsync(json, Parsed(R"({"R.n":7,"R.list[0]":8})"), tries);
         },
     .reapplied = R"({"n":7,"list":[8,2]})",
     .version_when_uncached = "0"},
    {.name = "DeleteGlobalDataWithDataVersionAsync",
     .write = &GameServerSdk::DeleteGlobalDataWithDataVersionAsync,
     .reapplied = R"({"n":5})",
     .version_when_uncached = "given"},
    {.name = "AddArrayGlobalDataWithDataVersionAsync",
     .write = [](GameServerSdk& sdk, JsonRef json,
                 int tries) { return sdk.AddArrayGlobalDataWithDataVersionAsync(json, 999999, tries); },
     .reapplied = R"({"n":5,"list":[1,2,9]})",
     .version_when_uncached = "given"},
    {.name = "RemoveArrayGlobalDataWithDataVersionAsync",
     .write = [](GameServerSdk& sdk, JsonRef json,
                 int tries) { return sdk.RemoveArrayGlobalDataWithDataVersionAsync(json, 0, tries); },
     .reapplied = R"({"n":5,"list":[2]})",
     .version_when_uncached = "given",
     .local_notices = 1},
    {.name = "UpdateGlobalDataWithoutDataVersionAsync",
     .write = &GameServerSdk::UpdateGlobalDataWithoutDataVersionAsync,
     .reapplied = kMine,
     .version_when_uncached = 0,
     .versioned = false},
};

class Writes : public GameTest {
 protected:
  Writes() {
    UseTestEnvironment();
    WriteOnServer("R", kOriginal);
    WriteOnServer("R", kTheirs);
    Records().LocalDataAdd("R", MakeRecord(kOriginal, 1));
  }

  // "version content" of each request.
  std::vector<std::string> Tries() const {
    std::vector<std::string> tries;
    tries.reserve(sent.size());
    for (const demo::Exchange& exchange : sent) {
      tries.push_back(
          Concat(MemberOrNull(exchange.request, "dataVersion"), ' ', ToCompact(ContentOf(exchange.request))));
    }
    return tries;
  }

  const std::shared_ptr<Observer> observer = Observe("R");
  const JsonRef request = JsonRef::Object({{"bizFields", "R"},
                                           {"bizContent", kMine},
                                           {"bizContentKey", "list"},
                                           {"bizContentValue", 9},
                                           {"dataVersion", "given"}});
};

class EachWrite : public Writes, public testing::WithParamInterface<std::tuple<WriteCase, bool>> {
 protected:
  EachWrite() {
    if (std::get<bool>(GetParam())) UseWebSocket();
  }
  NullableText Write(int tries = 3) { return Await(the.write(Sdk(), request, tries)); }
  std::string CachedWhileUnconfirmed() const { return the.local_notices > 0 || !the.versioned ? kMine : kOriginal; }

  const WriteCase the = std::get<WriteCase>(GetParam());
  const bool over_websocket = std::get<bool>(GetParam()) && !the.http_only;
  const Duration round_trip = over_websocket ? kFrame : 0s;
  const std::string first_try = Concat("1 ", kMine);
  const std::string later_try = Concat("2 ", the.reapplied);
};

TEST_P(EachWrite, ReappliesTheEditToTheServersCopyAfterAConflict) {
  if (!the.versioned) mishaps = {{kRefuse}};
  NullableText result;
  EXPECT_EQ(TimeOf([&] { result = Write(); }), 100ms + 2 * round_trip);
  EXPECT_THAT(Tries(), ElementsAre(first_try, later_try));
  EXPECT_EQ(sent.at(0).over_websocket, over_websocket);
  EXPECT_EQ(sent.at(0).request["sKey"], kToken);
  EXPECT_EQ(OnServer("R"), the.reapplied);
  EXPECT_EQ(InCache("R"), the.reapplied);
  EXPECT_EQ(ParseJson(result.value())["dataVersion"], 3);
  EXPECT_EQ(Records().Get("R")["dataVersion"], 3);
  EXPECT_THAT(observer->changes, SizeIs(the.local_notices + 1));
  EXPECT_EQ(observer->errors, 0);
  EXPECT_THAT(log->warnings(), ElementsAre(StartsWith("Retrying due to errorCode != 0. Retry count: 1")));
}

TEST_P(EachWrite, CallsOnErrorOnceAfterAConflictOnEveryTry) {
  usually = {kRefuse};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Write(), std::nullopt); }), 3 * (100ms + round_trip));
  EXPECT_THAT(Tries(), ElementsAre(first_try, later_try, later_try));
  EXPECT_EQ(InCache("R"), CachedWhileUnconfirmed());
  EXPECT_THAT(observer->changes, SizeIs(the.local_notices));
  EXPECT_EQ(observer->errors, the.versioned ? 1 : 0);
}

TEST_P(EachWrite, CallsOnErrorOnceWhenTheLastTryGetsNoReply) {
  usually = {kIgnore};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Write(), std::nullopt); }), 3 * (100ms + (over_websocket ? 5s : 2s)));
  EXPECT_THAT(Tries(), AllOf(SizeIs(over_websocket ? 3 : 9), Each(first_try)));
  EXPECT_EQ(InCache("R"), CachedWhileUnconfirmed());
  EXPECT_EQ(observer->errors, the.versioned ? 1 : 0);
  const auto no_reply = StartsWith(the.name + " update response  {");
  EXPECT_THAT(log->errors(), ElementsAre(no_reply));
  EXPECT_THAT(log->warnings(), Contains(no_reply).Times(the.warns_of_silence ? 2 : 0));
}

TEST_P(EachWrite, RunsToItsEndAfterItsCallerHasTimedOut) {
  mishaps = {{.kind = kRefuse, .delay = 2s}};
  EXPECT_EQ(Await(WhenAny(the.write(Sdk(), request, 3), Delay(1s))), 1);
  Advance(2s);
  EXPECT_EQ(OnServer("R"), the.reapplied);
  EXPECT_EQ(InCache("R"), the.reapplied);
  EXPECT_THAT(observer->changes, SizeIs(the.local_notices + 1));
}

TEST_P(EachWrite, PreFillsTheVersionOfAnUncachedRecordInItsOwnWay) {
  Records().Remove("R");
  Write(1);
  EXPECT_EQ(sent.at(0).request["dataVersion"], the.version_when_uncached);
}

INSTANTIATE_TEST_SUITE_P(Sdk, EachWrite, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const auto& test) {
                           return std::get<WriteCase>(test.param).name +
                                  (std::get<bool>(test.param) ? "_WebSocket" : "_Http");
                         });

TEST_F(Writes, AFailedCheckSendsNothingButTheUnversionedWriteOnlyLogsIt) {
  const auto update = [&] { Await(Sdk().UpdateGlobalDataWithDataVersionAsync(request, 3)); };
  request["bizContent"] = "";
  EXPECT_EQ(ErrorOf(update), "Error: analyzeStr returned null or empty for bizContent.");
  request["bizFields"] = nullptr;
  EXPECT_EQ(ErrorOf(update), "Error: analyzeStr returned null or empty for bizFields.");
  Sdk().initSdk("", "test");
  EXPECT_EQ(ErrorOf(update), "Error: getToken returned null or empty.");
  EXPECT_THAT(sent, IsEmpty());

  Await(Sdk().UpdateGlobalDataWithoutDataVersionAsync(request, 1));
  EXPECT_THAT(log->errors(), SizeIs(3));
  EXPECT_THAT(sent, SizeIs(1));
  EXPECT_THROW(Await(Sdk().UpdateGlobalDataWithoutDataVersionAsync(JsonRef::Object(), 1)), JsonError);
}

TEST_F(Writes, NoTriesSendNothingAndAnEmptyCachedVersionIsNotCopied) {
  Records().LocalDataAdd("R", MakeRecord(kOriginal, ""));
  EXPECT_EQ(Sdk().UpdateGlobalDataWithDataVersionAsync(request, 0).Take(), std::nullopt);
  EXPECT_EQ(request["dataVersion"], "given");
  EXPECT_THAT(sent, IsEmpty());
  EXPECT_EQ(log->text(), "");
}

TEST_F(Writes, TheTransportIsChosenAtEveryTry) {
  UseWebSocket();
  Task<NullableText> write = Sdk().UpdateGlobalDataWithDataVersionAsync(request, 3);
  GameServerSdk::UseWebSocket = false;
  EXPECT_TRUE(Await(std::move(write)));
  EXPECT_TRUE(sent.at(0).over_websocket && !sent.at(1).over_websocket);
}

TEST_F(Writes, AReplyOfTheWrongShapeFailsTheTaskAndLeavesTheCache) {
  for (const std::string& reply : std::vector<std::string>{
           "null", "[]", "{", "{}", std::string(100'000, '['), R"({"errorCode":null})", R"({"errorCode":"x"})",
           R"({"errorCode":0})", R"({"errorCode":0,"response":[]})", R"({"errorCode":0,"response":{}})",
           R"({"errorCode":1,"response":"x"})", R"({"errorCode":1,"response":{"bizContent":"{"}})"}) {
    sent.clear();
    AnswerNext(reply);
    EXPECT_ANY_THROW(Await(Sdk().UpdateGlobalDataWithDataVersionAsync(request, 3))) << reply.substr(0, 60);
    EXPECT_THAT(sent, SizeIs(1));
  }
  EXPECT_EQ(InCache("R"), kOriginal);
  EXPECT_THAT(log->errors(), IsEmpty());
}

TEST_F(Writes, AConflictNeedsAPathButNoValue) {
  request->erase("bizContentValue");
  Await(Sdk().UpdateGlobalDataWithDataVersionAsync(request, 3));
  EXPECT_EQ(OnServer("R"), R"({"n":5,"list":null})");
  request->erase("bizContentKey");
  mishaps = {{kRefuse}};
  EXPECT_THROW(Await(Sdk().UpdateGlobalDataWithDataVersionAsync(request, 3)), JsonError);
  EXPECT_THAT(log->warnings(), Contains(" json[bizContentValue] == null").Times(2));
  EXPECT_THAT(log->warnings(), Contains(" json[bizContentKey] == null").Times(1));
}

TEST_F(Writes, ABatchGivesUpWithoutAServerCopyAndFailsWithoutEdits) {
  AnswerNext(R"({"errorCode":1})");
  EXPECT_EQ(Sdk().BatchUpdateGlobalDataWithDataVersionAsync(request, Parsed(R"({"R.n":1})"), 1).Take(), std::nullopt);
  EXPECT_EQ(observer->errors, 0);
  for (const char* edits : {"{}", R"({"R":1})"}) {
    EXPECT_EQ(ErrorOf([&] { Await(Sdk().BatchUpdateGlobalDataWithDataVersionAsync(request, Parsed(edits), 3)); }),
              "Error: analyzeStr returned null or empty for bizContentKey.");
  }
  EXPECT_THAT(Tries(), AllOf(SizeIs(3), Each(Concat("1 ", kMine))));
}

TEST_F(Writes, SendReqPicksItsReapplicationByPath) {
  UseWebSocket();
  for (const auto& [url, second_try] : std::vector<std::pair<std::string, std::string>>{
           {UrlData::DeleteGlobalDataWithDataVersionAsync, R"(2 {"n":7,"list":[1,2]})"},
           {UrlData::UpdateGlobalDataWithoutDataVersionAsync, Concat("2 ", kMine)},
           {UrlData::AddArrayGlobalDataWithDataVersionAsync, R"(2 {"n":5,"list":[1,9,2]})"},
           {UrlData::RemoveArrayGlobalDataWithDataVersionAsync, R"(2 {"n":5,"list":[1]})"},
           {UrlData::BatchUpdateGlobalIntegerParamAsync, Concat("given ", kMine)},
       }) {
    sent.clear();
    mishaps = {{kRefuse}, {kAnswer, R"({"errorCode":0,"response":{"bizContent":"1"}})"}};
    EXPECT_TRUE(Await(Sdk().SendReq(JsonRef(*request), Parsed(R"({"R.n":7})"), 1, url, 2)));
    EXPECT_THAT(Tries(), ElementsAre(Concat("given ", kMine), second_try));
    EXPECT_EQ(sent.at(0).path, url);
  }
  EXPECT_THAT(observer->changes, SizeIs(5));
}

TEST_F(Writes, SendReqOnAnotherPathCachesNothingAndReportsOnlyConflicts) {
  AnswerNext(R"({"errorCode":0,"response":"done"})");
  EXPECT_EQ(Await(Sdk().SendReq(request, nullptr, 0, "/other", 3)), "done");
  EXPECT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent.at(0).path, UrlData::UpdateGlobalDataWithDataVersionAsync);
  EXPECT_THAT(observer->changes, IsEmpty());

  for (const auto kind : {kIgnore, kRefuse}) {
    usually = {kind};
    EXPECT_EQ(Await(Sdk().SendReq(request, nullptr, 0, "/other", 2)), std::nullopt);
    EXPECT_EQ(observer->errors, kind == kRefuse ? 1 : 0);
  }
}

}  // namespace
}  // namespace storyshell
