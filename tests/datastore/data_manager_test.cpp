/*
 * Runs edits, reads and fetches of the data store against a scripted server, once over HTTP and
 * once over WebSocket. Each test starts with record R on the server and not yet in the cache, so
 * its first use costs a fetch. Results are checked from several sides: the value yielded, the
 * requests in sent, the cached and the server's text, the observer's notices and the log. The
 * scripted replies and delays must be set before the call they are meant for.
 */
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

constexpr const char* kContent = R"({"n":1,"on":true,"list":[1,2]})";

class DataStore : public BothTransportsTest {
 protected:
  // The observer member is initialized before this body runs, so it is already watching when R is
  // written. Writing on the server gives it no notice; the fetch does.
  DataStore() { WriteOnServer("R", kContent); }
  // One parameter object serves all operations: setting and array insertion use bizContentValue 9,
  // counting uses value 5.
  static JsonRef At(const char* key) { return JsonRef::Object({{"key", key}, {"bizContentValue", 9}, {"value", 5}}); }

  const std::shared_ptr<Observer> observer = Observe("R");
};

TEST_P(DataStore, FetchesARecordOnceAndYieldsNullWhenThereIsNone) {
  const JsonRef record = Await(Store().GetStorageDataAsync("R"));
  EXPECT_EQ(record["bizFields"], "R");
  // The second read comes from the cache and a null key sends nothing, which is why sent holds a
  // single request below.
  EXPECT_EQ(Await(Store().GetStorageDataAsync("R")), record);
  EXPECT_FALSE(Await(Store().GetStorageDataAsync(std::nullopt)));
  EXPECT_THAT(observer->changes, ElementsAre(record));
  EXPECT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent.at(0).over_websocket, GetParam());

  // Replies that are empty, lack a response or hold no record object in it all yield null, and
  // none may leave an entry in the cache.
  for (const char* reply : {"", "{}", R"({"response":[]})", R"({"response":{}})", R"({"response":[1]})"}) {
    AnswerNext(reply);
    EXPECT_FALSE(Await(Store().GetStorageDataAsync("other"))) << reply;
  }
  EXPECT_FALSE(Records().Get("other"));
}

TEST_P(DataStore, AnEditYieldsItsOwnTextWhateverTheServerAnswers) {
  // The single entry in mishaps lets the fetch through; after it, usually refuses the writes. Two
  // tries therefore make 1 + 2 = 3 requests.
  mishaps = {{}};
  usually = {kRefuse};
  const std::string edited = R"({"n":9,"on":true,"list":[1,2]})";
  EXPECT_EQ(Compacted(Await(Store().SetGlobalValue(At("R.n"), 2))), edited);
  EXPECT_THAT(sent, SizeIs(3));
  EXPECT_EQ(InCache("R"), edited);
  // The edit stays in the cache although no write succeeded, but the version remains that of the
  // fetched record. The one change seen is the fetch; the failed write is reported through onError
  // once, not once per try.
  EXPECT_EQ(Records().Get("R")["dataVersion"], "1");
  EXPECT_EQ(OnServer("R"), kContent);
  EXPECT_THAT(observer->changes, SizeIs(1));
  EXPECT_EQ(observer->errors, 1);
}

TEST_P(DataStore, OverlappingEditsOfDifferentPlacesBothArrive) {
  Await(Store().GetStorageDataAsync("R"));
  usually = {.delay = 50ms};
  // The deletion is still under way, held up by the 50 ms delay, when the insertion starts.
  // Neither may overwrite the other: "on" disappears and 9 lands at index 1, between 1 and 2.
  Task<NullableText> first = Store().DeleteGlobalValue(At("R.on"));
  Await(Store().AddArrayGlobalData(At("R.list"), 1));
  Await(std::move(first));
  EXPECT_EQ(OnServer("R"), R"({"n":1,"list":[1,9,2]})");
  EXPECT_EQ(InCache("R"), OnServer("R"));
}

TEST_P(DataStore, AnEditThatCannotBeMadeGoesToTheConsole) {
  // A record the server does not have yields null without a log line, unlike the malformed edits
  // below.
  EXPECT_EQ(Await(Store().SetGlobalValue(At("unknown.n"), 3)), std::nullopt);
  EXPECT_EQ(log->text(), "");
  for (const char* key : {"R", ".n", "R.n["}) EXPECT_EQ(Await(Store().SetGlobalValue(At(key), 3)), std::nullopt);
  EXPECT_EQ(Await(Store().RemoveArrayGlobalData(At("R.n"), 0)), std::nullopt);
  // An empty role leaves getToken with nothing to return, so even a well-formed edit of the cached
  // R stops before it is sent.
  Sdk().initSdk("", "test");
  EXPECT_EQ(Await(Store().DeleteGlobalValue(At("R.n"))), std::nullopt);
  EXPECT_THAT(log->console(),
              ElementsAre("An error occurred: Error: analyzeStr returned null or empty for bizContentKey.",
                          "An error occurred: Error: analyzeStr returned null or empty for bizFields.",
                          StartsWith("An error occurred: malformed path"), HasSubstr("not an array"),
                          "An error occurred: Error: getToken returned null or empty."));
  EXPECT_EQ(InCache("R"), kContent);
  // One fetch for "unknown" and one for R; none of the rejected edits reached the server as a
  // write.
  EXPECT_THAT(sent, SizeIs(2));
}

TEST_P(DataStore, ReadsTheTextOfAValue) {
  for (const auto& [key, text] : std::vector<std::pair<const char*, NullableText>>{
           {"R.on", "True"}, {"R.list", "[\n  1,\n  2\n]"}, {"R.absent", std::nullopt}, {"unknown.n", std::nullopt}}) {
    EXPECT_EQ(Await(Store().GetGlobalValue(At(key))), text);
  }
  // A key that names a record but no place in it throws here, whereas the edits log the same
  // mistake and yield null.
  EXPECT_THROW(Await(Store().GetGlobalValue(At("R"))), std::invalid_argument);
}

TEST_P(DataStore, CountsOnTheServerWithinDefaultLimits) {
  // The list entry goes from 2 to 2 + 5 = 7. The subtraction would give 1 - 5 = -4 and stops at
  // the lower limit, 0.
  EXPECT_TRUE(Await(Store().SetGlobalValueAdd(At("R.list[1]"))));
  EXPECT_EQ(sent.back().request["limitValue"], 99999);
  EXPECT_TRUE(Await(Store().SetGlobalValueSub(At("R.n"))));
  EXPECT_EQ(InCache("R"), R"({"n":0,"on":true,"list":[1,7]})");

  for (const char* reply : {"", R"({"errorCode":1})", R"({"response":{}})", R"({"errorCode":0,"response":1})"}) {
    AnswerNext(reply);
    EXPECT_EQ(Await(Store().SetGlobalValueAdd(At("R.n"))), std::nullopt) << reply;
  }
  EXPECT_THAT(log->errors(), SizeIs(3));
  EXPECT_THAT(observer->changes, SizeIs(2));
}

TEST_P(DataStore, ABatchIsOneWriteAndYieldsItsTextOnlyWhenConfirmed) {
  const auto batch = [&] { return Await(Store().BatchSetGlobalValue(Parsed(R"({"R.n":7,"R.list[0]":8})"), 2)); };
  EXPECT_EQ(Compacted(batch()), R"({"n":7,"on":true,"list":[8,2]})");
  EXPECT_THAT(sent, SizeIs(2));
  // Writing behind the cache's back makes the next batch conflict. Its second try applies the
  // edits to the server's content, so "theirs" survives and the list keeps its one element, now 8.
  WriteOnServer("R", R"({"n":0,"list":[0],"theirs":1})");
  EXPECT_TRUE(batch());
  EXPECT_EQ(InCache("R"), R"({"n":7,"list":[8],"theirs":1})");
  usually = {kRefuse};
  // A refused batch yields null, where SetGlobalValue would still yield the edited text.
  EXPECT_EQ(batch(), std::nullopt);
}

TEST_P(DataStore, ABatchLogsItsTextAtEachEditAlsoWhenItIsAppliedAgainAfterAConflict) {
  // The fetch has to come before the server's record changes, or the cache would not be stale and
  // no conflict would arise.
  Await(Store().GetStorageDataAsync("R"));
  WriteOnServer("R", R"({"n":0,"theirs":1})");
  UseTestEnvironment();
  const auto batch = Parsed(R"({"R.n":7,"R.new":{"a":1},"R.new.a":2})");
  // The text yielded is that of the first pass, over the old content; the cache holds the result
  // of the second pass, over the server's content.
  EXPECT_EQ(Compacted(Await(Store().BatchSetGlobalValue(batch, 2))), R"({"n":7,"on":true,"list":[1,2],"new":{"a":2}})");
  EXPECT_EQ(InCache("R"), R"({"n":7,"theirs":1,"new":{"a":2}})");

  std::vector<std::string> texts;
  for (const std::string& line : log->infos()) {
    for (const std::string label : {"newVal ", "SetDeepObj "}) {
      if (line.starts_with(label)) texts.push_back(label + Compacted(line.substr(label.size())));
    }
  }
  // The first pass logs newVal after each edit but the last. The second pass, after the conflict,
  // logs SetDeepObj lines alone.
  EXPECT_THAT(
      texts,
      ElementsAre(R"(SetDeepObj {"n":7,"on":true,"list":[1,2]})", R"(newVal {"n":7,"on":true,"list":[1,2]})",
                  R"(SetDeepObj {"n":7,"on":true,"list":[1,2],"new":{"a":1}})",
                  R"(newVal {"n":7,"on":true,"list":[1,2],"new":{"a":1}})",
                  R"(SetDeepObj {"n":7,"on":true,"list":[1,2],"new":{"a":2}})", R"(SetDeepObj {"n":7,"theirs":1})",
                  R"(SetDeepObj {"n":7,"theirs":1,"new":{"a":1}})", R"(SetDeepObj {"n":7,"theirs":1,"new":{"a":2}})"));
}

TEST_P(DataStore, AWriteWithNoTryIsAnErrorAtOnce) {
  // With no try allowed, both kinds of edit call onError, 2 x 2 = 4 times in all, and the one
  // request sent is the fetch.
  for (const int tries : {0, -1}) {
    EXPECT_TRUE(Await(Store().SetGlobalValue(At("R.n"), tries))) << tries;
    EXPECT_EQ(Await(Store().BatchSetGlobalValue(Parsed(R"({"R.n":7})"), tries)), std::nullopt) << tries;
  }
  EXPECT_EQ(observer->errors, 4);
  EXPECT_THAT(sent, SizeIs(1));
}

TEST_P(DataStore, ABatchMustNameExactlyOneRecord) {
  // Both batches are turned down before a fetch, so nothing is sent or cached. An empty batch
  // counts as one without a record name.
  for (const char* batch : {R"({"R.n":7,"Other.n":8})", "{}"}) {
    EXPECT_EQ(Await(Store().BatchSetGlobalValueNew(Parsed(batch), 3)), std::nullopt);
  }
  EXPECT_THAT(log->console(),
              ElementsAre("An error occurred: Error: one batch names the records R and Other.",
                          "An error occurred: Error: analyzeStr returned null or empty for bizFields."));
  EXPECT_TRUE(!Records().Get("R") && !Records().Get("Other"));
  EXPECT_THAT(sent, IsEmpty());
}

TEST_P(DataStore, AWriteOutlivesASceneChange) {
  usually = {.delay = 1s};
  Task<NullableText> write = Store().SetGlobalValue(At("R.n"), 3);
  // The fetch takes the first second, so at 1.5 s the write itself is in flight when the scene
  // changes.
  Advance(1500ms);
  scene().Load();
  EXPECT_TRUE(Await(std::move(write)));
}

// The parameter is true for WebSocket, which the first test checks against over_websocket.
INSTANTIATE_TEST_SUITE_P(Transport, DataStore, testing::Bool());

}  // namespace
}  // namespace storyshell
