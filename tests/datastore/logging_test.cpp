// What holds for the log of every operation of the SDK and the data store.

#include "datastore/notify_utils.h"
#include "datastore/services.h"
#include "tests/datastore/open_data.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

// Runs operations of every kind against a server that does `mishap` to each request. Every token and credential on the
// way begins with "MARKED", or with "sample-" if the server made it.
class Tour : public GameRig {
 public:
  Tour(bool test_environment, bool websocket, const demo::Mishap& mishap) {
    if (test_environment) UseTestEnvironment();
    GameServerSdk& sdk = GameServerSdk::instance();
    DataManager& store = DataManager::instance();
    sdk.initSdk("MARKED-role", "test");
    store.AddKeyValue("token", "MARKED-session");
    if (websocket) UseWebSocket();
    // The secrets sit in differently shaped records: in objects of a list, in a plain list of
    // strings, under a name as key, and several levels deep. Masking by the name of the innermost
    // key alone would miss some of them.
    WriteOnServer(key, R"({"tokenInfoList":[{"roleId":7,"token":"MARKED-other"}]})");
    WriteOnServer("Targets1", R"({"targetTokens":["MARKED-target"]})");
    WriteOnServer("Nested1", R"({"tokens":{"alice":"MARKED-alice"},"sessionToken":{"a":{"b":{"c":"MARKED-deep"}}}})");
    const auto tokens = Await(BaseData::GetBaseDataByKey<TokenInfoService>("100"));
    const auto data = BaseData::Create<OpenData>(key);
    // The mishap starts here, after the records and the token list are set up. Set earlier, it
    // would also hit that loading and the operations would have nothing to work on.
    usually = mishap;

    const std::string path = key + ".tokenInfoList[0].token";
    Note(tokens->AddTokenInfoData({8, "MARKED-added"}));
    Note(NotifyUtils::SendNotify(7, "{}"));
    Note(tokens->RemoveTokenInfoByRoleId(8));
    Note(tokens->SetTokenInfoData({{{7, "MARKED-set"}}}));
    Note(data->SetPropertyValue(path, "MARKED-value"));
    Note(data->SetMulProperty(JsonRef::Object({{path, "MARKED-batch"}})));
    Note(data->SetProperty(path, "MARKED-parameter"));
    Note(data->RemoveProperty(key + ".tokenInfoList.0.absent"));
    Note(data->submit(R"({"tokenInfoList":[{"token":"MARKED-whole"}]})"));
    Note(data->refresh());
    Note(data->BatchGetGlobalParam({{key}}));
    Note(data->BatchInitGlobalDataAsync({{key, "{}"}}));
    Note(data->GetGoldCoinAsync());
    Note(data->DeductGoldCoinAsync(1));
    Note(store.GetGlobalValue(JsonRef::Object({{"key", path}})));
    Note(store.GetGlobalValue(JsonRef::Object({{"key", "Targets1.targetTokens[0]"}})));
    Note(data->SetMulProperty(JsonRef::Object({{"Targets1.targetTokens[0]", "MARKED-indexed"}})));
    Note(data->SetMulProperty(JsonRef::Object({{"Targets1.targetTokens", {"MARKED-a", "MARKED-b"}}})));
    // The log is checked line by line, so a value with a line break shows whether its second half
    // is masked as well.
    Note(data->SetMulProperty(JsonRef::Object({{"Targets1.token", "MARKED-first-line\nMARKED-second-line"}})));
    Note(data->RemoveProperty("Targets1.targetTokens.0.absent"));
    Note(store.GetGlobalValue(JsonRef::Object({{"key", "Nested1.tokens.alice"}})));
    Note(data->SetMulProperty(JsonRef::Object({{"Nested1.tokens.alice", "MARKED-batch-alice"}})));
    Note(data->RemoveProperty("Nested1.sessionToken.a.b.c"));
    Note(store.SetGlobalValueAdd(JsonRef::Object({{"key", key + ".n"}, {"value", 1}})));
    Note(store.InitData(key, JsonRef::Object({{"token", "MARKED-initial"}})));
    // From here on most calls go to the SDK directly, past the data store.
    Note(sdk.GetGlobalDataAsync(JsonRef::Object({{"bizFields", key}})));
    Note(sdk.GetGenerateIdAsync(JsonRef::Object()));
    Note(sdk.PostFileAsync("name", "text"));
    Note(GameServerSdk::getSdkTokenAsync(JsonRef::Object()));
    Note(GameServerSdk::JoinRoom());
    // This call is not passed to Note, so it adds nothing to outcomes; what it logs is still
    // checked.
    sdk.GetNewMessage(JsonRef::Object());
    Note(sdk.ClearAllAsync());
  }

  // What the operations yielded or threw, and when.
  std::vector<std::string> outcomes;

 private:
  // Waits for one operation and records what came of it. A task without a value leaves the text
  // empty, and an exception is recorded by its message, so a failing operation does not end the
  // tour.
  template <class T>
  void Note(Task<T> task) {
    std::string outcome;
    try {
      if constexpr (std::is_void_v<T>) {
        Await(std::move(task));
      } else {
        outcome = Concat(Await(std::move(task)));
      }
    } catch (const std::exception& error) {
      outcome = error.what();
    }
    // The game time and the cached text are part of each outcome. Comparing two tours thus also
    // compares how long operations waited and what they left in the cache.
    outcomes.push_back(Concat(outcome, " at ", engine().time().scaled().count(), " with ", InCache(key)));
  }

  // Declared last but usable in the constructor, since default member initializers run before its
  // body.
  const std::string key = "TokenInfoData100";
};

// The empty entry is a server that behaves. The error messages repeat a role and a token in free
// text, where no key marks them as secret, and the last reply breaks off inside a string, so it
// cannot be parsed as JSON before masking.
const demo::Mishap kMishaps[] = {
    {},
    {kRefuse},
    {kIgnore},
    {kAnswer, R"({"errorCode":0})"},
    {kAnswer, R"({"errorCode":1,"errorMessage":"unknown role MARKED-role","response":null})"},
    {kAnswer, R"({"errorCode":1,"errorMessage":"bad token MARKED-added","response":null})"},
    {kAnswer, R"({"response":{"token":"MARKED-cut off)"},
};

class EveryOperation : public testing::TestWithParam<demo::Mishap> {};

TEST_P(EveryOperation, KeepsSecretsOutOfTheLog) {
  for (const bool websocket : {false, true}) {
    const Tour tour(/*test_environment=*/true, websocket, GetParam());
    const std::string text = tour.log->text();
    // Shows that the role was logged in masked form: the 7 characters of "MARKED-" become stars
    // and the last 4 stay. Without this an empty log would pass the checks below.
    EXPECT_THAT(text, HasSubstr("*******role"));
    for (const std::string_view line : Split(text, '\n')) {
      EXPECT_THAT(std::string(line), AllOf(Not(HasSubstr("MARKED")), Not(HasSubstr("sample-"))));
    }
  }
}

TEST_P(EveryOperation, EndsTheSameInTestAndProduction) {
  // The temporary Tour is destroyed at the end of this statement, so the production rig is gone
  // before the test rig is built.
  const std::vector<std::string> in_production = Tour(/*test_environment=*/false, false, GetParam()).outcomes;
  // The test environment may change what is logged, but not results, error messages, timing or
  // cached text.
  EXPECT_EQ(Tour(/*test_environment=*/true, false, GetParam()).outcomes, in_production);
}

// Each test runs once per mishap, so a failure names the server behaviour that caused it by its
// index.
INSTANTIATE_TEST_SUITE_P(Server, EveryOperation, testing::ValuesIn(kMishaps));

}  // namespace
}  // namespace storyshell
