/*
 * Plays one fuzz input against the SDK and the data store. The constructor splits the input, puts
 * a known record on the server and adds a listener; the caller then queues texts() as the server's
 * answers before it calls Play. Play runs the operation that the first byte chooses, clears the
 * remaining mishaps, and requires that a refresh and a write still succeed. Request and Edits
 * supply arguments that fit the known record, so that the operations get as far as the server's
 * answers.
 */
#include "fuzz/game.h"

#include <array>
#include <stdexcept>

#include "bootstrap/logger.h"
#include "bootstrap/net_event_manager.h"
#include "datastore/data_manager.h"
#include "datastore/notify_utils.h"
#include "datastore/services.h"
#include "fuzz/harness.h"
#include "sdk/game_server_sdk.h"
#include "sdk/url_data.h"

namespace storyshell::fuzz {
namespace {

// Holds the "list" and the "n" that Request and Edits address. Play puts the same text back, which
// makes the result of its last write predictable.
constexpr const char* kContent = R"({"list":[1,2],"n":0})";
constexpr int kTries = 3;

GameServerSdk& Sdk() { return GameServerSdk::instance(); }
DataManager& Store() { return DataManager::instance(); }

// Has what any operation asks for.
JsonRef Request(const char* path = "n") {
  // The key is "R.n" by default and "R.list" for the array operations. The 7 in bizContentValue is
  // the value that Play later expects in "n".
  return JsonRef::Object({{"key", Concat("R.", path)},
                          {"bizFields", "R"},
                          {"bizContent", kContent},
                          {"bizContentKey", path},
                          {"bizContentValue", 7},
                          {"value", 1},
                          {"paramList", Json::array({{{"bizFields", "R"}, {"bizContent", kContent}}})},
                          {"targetTokens", "another-player"},
                          {"noticeContent", "{}"},
                          {"sKey", GameRig::kToken}});
}

JsonRef Edits() { return JsonRef::Object({{"R.n", 1}, {"R.list[0]", 2}}); }

template <class Service>
void Obtain(Rig& rig) {
  rig.Await(BaseData::GetBaseDataByKey<Service>(AvgKeys::TokenInfo));
}

// The service may come back null when the answer is unusable, and then there is nothing to remove
// from.
void RemovePlayer(Rig& rig) {
  const auto service = rig.Await(BaseData::GetBaseDataByKey<TokenInfoService>(AvgKeys::TokenInfo));
  if (service) rig.Await(service->RemoveTokenInfoByRoleId(1));
}

// Chosen by the first byte of the input: "A" is the first, "B" the second, and so on.
constexpr auto kOperations = std::to_array<void (*)(Rig&)>({
    [](Rig&) { Sdk().GetNewMessage(JsonRef::Object(), [](int, const std::string&) {}); },
    [](Rig& rig) { rig.Await(Store().SetGlobalValue(Request(), kTries)); },
    [](Rig& rig) { rig.Await(Store().AddArrayGlobalData(Request("list"), 1)); },
    [](Rig& rig) { rig.Await(Store().RemoveArrayGlobalData(Request("list"), 1)); },
    [](Rig& rig) { rig.Await(Store().DeleteGlobalValue(Request())); },
    [](Rig& rig) { rig.Await(Store().BatchSetGlobalValue(Edits(), kTries)); },
    [](Rig& rig) { rig.Await(Store().GetGlobalValue(Request())); },
    [](Rig& rig) { rig.Await(Store().SetGlobalValueAdd(Request())); },
    [](Rig& rig) { rig.Await(Store().BatchGetGlobalParam(Request())); },
    [](Rig& rig) { rig.Await(Sdk().PostFileAsync("name", "text")); },
    RemovePlayer,
    [](Rig& rig) { rig.Await(NotifyUtils::SendNotify(1, "{}")); },
    Obtain<ChapterUnlockService>,
    Obtain<RemoveAiMemoryService>,
    [](Rig& rig) { rig.Await(Sdk().GetSdkPlayerList()); },
    [](Rig& rig) { rig.Await(Store().BatchSetGlobalValueWithCondition(Request())); },
    [](Rig& rig) { rig.Await(Store().BatchInitGlobalDataAsync(Request())); },
    [](Rig& rig) { rig.Await(Store().SubmitGlobalData(Request())); },
    [](Rig& rig) { rig.Await(Store().RefreshGlobalData(Request())); },
    [](Rig& rig) { rig.Await(Store().GetGoldCoinAsync(Request())); },
    [](Rig& rig) { rig.Await(Store().DeductGoldCoinAsync(Request())); },
    [](Rig& rig) { rig.Await(Sdk().GetGlobalDataAsync(Request())); },
    [](Rig& rig) { rig.Await(Sdk().GetGenerateIdAsync(Request())); },
    [](Rig& rig) { rig.Await(Sdk().getServerTimeAsync()); },
    [](Rig& rig) { rig.Await(Sdk().ClearAllAsync()); },
    [](Rig& rig) { rig.Await(Sdk().AddErrorMsgAsync("error")); },
    [](Rig& rig) { rig.Await(GameServerSdk::getSdkTokenAsync(Request())); },
    [](Rig& rig) { rig.Await(GameServerSdk::JoinRoom()); },
    [](Rig& rig) {
      rig.Await(Sdk().SendReq(Request(), Edits(), 0, UrlData::UpdateGlobalDataWithDataVersionAsync, kTries));
    },
});

// The try covers the whole function. A runtime_error is swallowed only if its text is the one for
// a missing reply, which is a normal end when the input holds too few answers.
void RunOperation(Rig& rig, unsigned char letter) try {
  // The cast wraps the difference into 0 to 255 before the remainder is taken. With the 29
  // operations here, 'a' gives 32 and so index 3, while '@' gives -1, which wraps to 255 and so
  // index 23.
  const auto operation = kOperations[static_cast<unsigned char>(letter - 'A') % kOperations.size()];
  Completes<JsonError, std::invalid_argument>([&] { operation(rig); });
} catch (const std::runtime_error& error) {
  // The rig reports a task that never ends with the same type.
  if (error.what() != std::string_view("the game server did not reply")) throw;
}

}  // namespace

// Only a view of the input is kept, so its bytes must outlive the game; the texts are copied.
Game::Game(std::string_view input) : input_(input) {
  const std::vector<std::string_view> fields = Split(input, kFieldSeparator);
  // The first field is skipped because it names the operation. This relies on Split giving at
  // least one field, even for an empty input.
  texts_.assign(fields.begin() + 1, fields.end());
  UseTestEnvironment();
  WriteOnServer("R", kContent);
  // Logging the content brings pushed data into the log, where the checks at the end of Play can
  // see it.
  NetEventManager::instance().AddListener("fuzz", 1, [](JsonRef content) { Logger::Log(content); });
}

void Game::Play() {
  RunOperation(*this, input_.empty() ? 'A' : input_.front());
  // Gives work that the operation left behind a few frames to run while the hostile answers still
  // apply.
  Advance(3 * kFrame);

  // A mishap that was not used up would otherwise hit the refresh or the write below.
  mishaps.clear();
  // The operation may have changed the record, and the comparison below needs the known start.
  WriteOnServer("R", kContent);
  // The record was replaced directly on the server, so the store is refreshed before it writes.
  Await(Store().RefreshGlobalData(Request()));
  Await(Store().SetGlobalValue(Request(), kTries));
  // The whole text is compared, so the list must survive as well: only "n" goes from 0 to 7.
  const std::string written = R"({"list":[1,2],"n":7})";
  Check(OnServer("R") == written && InCache("R") == written, "the next write still works");

  // The log is examined last, so that it covers the recovery as well as the operation.
  CheckLoggedErrors(*log, input_);
  // An input that spells out the token itself may put it in the log, which proves no leak.
  Check(log->text().find(kToken) == std::string::npos || input_.find(kToken) != std::string_view::npos,
        "the role token stays out of the log");
}

}  // namespace storyshell::fuzz
