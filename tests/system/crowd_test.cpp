/*
 * Runs a backend and eight story processes, injects faults into the server, and checks that the
 * shared record and the notices hold exactly what the players were told. The fixture puts the
 * story, the address book and the fault hook in place before it launches the players, then waits
 * until each is ready. A stage starts with one message to every player and ends when all their
 * reports are in, which the test then compares with the server's own model.
 */
#include <deque>
#include <random>

#include "datastore/models.h"
#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "net/endpoints.h"
#include "platform/storage/files.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using testing::UnorderedElementsAreArray;

// Eight real host processes, half on each transport, and a server that is unreliable but honest: it never loses the
// reply to a request that it has applied.
class Crowd : public testing::Test {
 protected:
  static constexpr int kPlayers = 8;

  Crowd() {
    backend_.Publish({.module = ReadFile(CROWD_STORY)});
    TokenInfoData address_book;
    for (int role = 0; role < kPlayers; ++role) address_book.tokenInfoList.push_back({role, TokenOf(role)});
    game().WithModel([&](demo::GameModel& model) { model.Write("TokenInfoData100", ToCompact(ToJson(address_book))); });
    game().SetTamper([this](const demo::Exchange& exchange) { return Misbehave(exchange); });

    for (int role = 0; role < kPlayers; ++role) {
      players.emplace_back(backend_.WriteSettings(folder_ / Concat("player", role)))
          .StartGame(backend_.LaunchUrl(Concat("players=", kPlayers, "&role=", role, "&token=", TokenOf(role),
                                               "&transport=", role % 2 == 0 ? "http" : "websocket")));
    }
    for (demo::HostProcess& player : players) player.AwaitMessage("Ready");
  }

  static std::string TokenOf(int role) { return Concat("crowd-token-", role); }
  demo::GameServer& game() { return backend_.game(); }

  // Starts the next stage for all at once, and gives their reports.
  std::vector<Json> PlayStage(std::string_view report) {
    // All are signalled before any report is awaited, so that the players compete for the record.
    // The reports come in order of role, and callers index them by it.
    for (demo::HostProcess& player : players) player.Send("AndroidToUnity", R"({"name":"AppViewAppear","data":{}})");
    std::vector<Json> reports;
    reports.reserve(kPlayers);
    for (demo::HostProcess& player : players) reports.push_back(ParseJson(player.AwaitMessage(report))["data"]);
    return reports;
  }

  // The roles whose notices to this one the server has accepted.
  std::vector<Json> SendersTo(int role) {
    std::vector<Json> senders;
    // The lambda returns a copy, so the list can be read after WithModel has returned.
    for (const Json& item : game().WithModel([&](demo::GameModel& model) { return model.notices[TokenOf(role)]; })) {
      senders.push_back(EmbeddedObject(EmbeddedObject(item, "msgPreContent"), "noticeContent")["content"]["from"]);
    }
    return senders;
  }

  bool SocketsWereClosed() const { return socket_writes_ >= kWriteThatClosesTheSockets; }

 private:
  static constexpr int kWriteThatClosesTheSockets = 20;

  // Picks the fault for one exchange. The 20th versioned write over the WebSocket closes the
  // sockets and is ignored. Any other draws a number from 0 to 99: below 15 it is refused, from 15
  // to 19 it is ignored if it came over HTTP, and the rest go through. A 17 is thus ignored over
  // HTTP but served over the WebSocket.
  demo::Mishap Misbehave(const demo::Exchange& exchange) {
    using enum demo::Mishap::Kind;
    if (exchange.over_websocket && exchange.path == endpoint::kUpdateGlobalWithDataVersion.path &&
        ++socket_writes_ == kWriteThatClosesTheSockets) {
      game().CloseSockets();
      return {kIgnore};
    }
    const auto percentile = random_() % 100;
    if (percentile < 15) return {kRefuse};
    return {percentile < 20 && !exchange.over_websocket ? kIgnore : kNone};
  }

  // The seed fixes the sequence of draws, but which request gets which draw still depends on the
  // order of arrival.
  std::mt19937 random_{20240305};
  std::atomic<int> socket_writes_ = 0;
  const TempFolder folder_;
  demo::Backend backend_{folder_ / "backend"};

 protected:
  // Declared after the backend and the folder, so the processes are destroyed before both. A deque
  // leaves its elements where they are as it grows.
  std::deque<demo::HostProcess> players;
};

TEST_F(Crowd, LosesNothingAndRepeatsNothingUnderFaults) {
  std::vector<Json> confirmed;
  int failed = 0;
  int counted = 0;
  for (const Json& outcome : PlayStage("Written")) {
    counted += ToInt32(outcome["counted"]);
    for (const auto& [id, verdict] : outcome["appends"].items()) {
      EXPECT_NE(verdict, "untold") << id;
      if (verdict == "confirmed") confirmed.push_back({{"id", id}});
      if (verdict == "failed") ++failed;
    }
  }
  const Json board =
      ParseJson(game().WithModel([](demo::GameModel& model) { return model.records.at("Board1").content; }));
  // The order is left open, as the players' writes interleave. A lost append would be missing
  // here, and a repeated one would appear twice.
  EXPECT_THAT(board["list"].get<Json::array_t>(), UnorderedElementsAreArray(confirmed));
  EXPECT_EQ(board["count"], counted);
  // Or the run would have shown nothing.
  EXPECT_TRUE(SocketsWereClosed());
  EXPECT_GT(failed, 0);
  EXPECT_GT(confirmed.size(), kPlayers);

  PlayStage("Sent");
  // Each player must have heard as many notices as the server accepted for it before the next
  // signal makes it report them.
  for (int role = 0; role < kPlayers; ++role)
    players[role].AwaitLog(Concat("notices heard: ", SendersTo(role).size(), '.'));
  const std::vector<Json> heard = PlayStage("Heard");
  for (int role = 0; role < kPlayers; ++role) {
    EXPECT_THAT(heard[role].get<Json::array_t>(), UnorderedElementsAreArray(SendersTo(role))) << role;
    EXPECT_EQ(players[role].Quit(), 0) << players[role].log();
  }
}

}  // namespace
}  // namespace storyshell
