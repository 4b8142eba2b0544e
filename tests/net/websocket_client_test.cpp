/*
 * Checks the life of the WebSocket session: connecting, heartbeats, renewal after silence or loss,
 * closing, and the handling of pushed messages. The tests play the server's side through
 * connection(), the newest entry of sockets->connections, and move time on with Frame and Advance.
 * What the client did is then read from the frames it sent, the log, the cached records and the
 * requests in sent.
 */
#include "net/websocket_client.h"

#include "net/websocket_manager.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class Session : public GameTest {
 protected:
  Session() { UseTestEnvironment(); }
  static WebsocketClient& Client() { return WebsocketClient::instance(); }

  // The frame after the send lets the client handle the text, so callers can check the effects at
  // once.
  void Receive(std::string text) {
    connection().SendText(std::move(text));
    Frame();
  }
  // The notice is JSON text inside a JSON message, so it is encoded twice.
  void ReceiveNotice(const Json& notice) {
    Receive(ToCompact({{"mediaConstructor", 1879216127}, {"msgPreContent", {{"noticeContent", ToCompact(notice)}}}}));
  }
};

TEST_F(Session, NeedsAnAddressAndAToken) {
  Client().ConnecToServer(std::nullopt);
  Client().param = std::nullopt;
  Client().ConnecToServer("wss://a");
  EXPECT_THAT(log->infos(),
              ElementsAre("ConnecToServer...", "address is null", "ConnecToServer...", "user Token is null"));
  Client().param = "";
  Client().ConnecToServer(std::nullopt);
  ASSERT_THAT(sockets->connections, SizeIs(1));
  EXPECT_EQ(connection().target(), "wss://a");
}

TEST_F(Session, OpensWithAHeartbeatAndAPollAndBeatsInScaledTime) {
  Client().ConnecToServer("wss://a");
  Frame();
  EXPECT_THAT(connection().text_frames, ElementsAre("{\n  \"cmdId\": 268439552,\n  \"token\": \"role-token-0001\"\n}"));
  EXPECT_THAT(sent.at(0).path, EndsWith("getNewMessageByTokenidc"));
  engine().time().scale = 2;
  // Beats come 5 scaled seconds apart. At scale 2, 30 s count as 60, which gives 12 beats besides
  // the opening one: 13 frames.
  Advance(30s);
  EXPECT_THAT(connection().text_frames, SizeIs(13));
  EXPECT_THAT(sockets->connections, SizeIs(1));
}

TEST_F(Session, RenewsTheConnectionAfterMoreThanEightSilentSeconds) {
  UseWebSocket();
  // The server stops answering heartbeats, so the text received below is the last sign of life. It
  // counts although it is not JSON.
  sockets->deaf = true;
  Advance(1500ms);
  Receive("not even JSON");
  Advance(4s);
  // Silence is measured on the wall clock in whole seconds, at each beat. The text came in second
  // 1. At the beat after 10 s the clock, set back by 1 s, shows 9, and 9 - 1 = 8 is not yet too
  // long.
  clock->wall -= 1s;  // the second test finds exactly 8
  Advance(5s);
  EXPECT_THAT(sockets->connections, SizeIs(1));

  // Now 5 s behind, the clock shows 10 at the beat after 15 s, and 10 - 1 = 9 exceeds the limit.
  clock->wall -= 4s;  // the third finds 9
  Advance(4500ms);
  ASSERT_THAT(sockets->connections, SizeIs(2));
  EXPECT_THAT(log->infos(), Contains("WebSocket idle time exceeded. Reconnecting...9:s"));
  EXPECT_THAT(log->infos(), Contains(" on close 1000"));
  EXPECT_THAT(connection().text_frames, SizeIs(1));
}

TEST_F(Session, ALostConnectionIsRenewedOnceAndAFailedAttemptIsNotUntilTheStoryReconnects) {
  UseWebSocket();
  // The renewal that follows the drop gets a connection that never opens. Code 1006 in the log is
  // the protocol's mark for a close without a closing handshake.
  sockets->opens = false;
  connection().Drop();
  AdvanceUntil([&] { return sockets->connections.size() == 2; });
  EXPECT_THAT(log->infos(), AllOf(Contains("OnError connection lost"), Contains(" on close 1006")));
  // Losing a connection that had not opened starts no further attempt, however long the test
  // waits.
  connection().Drop();
  Advance(60s, 1s);
  EXPECT_THAT(sockets->connections, SizeIs(2));

  // What a story does instead.
  sockets->opens = true;
  ASSERT_EQ(Client().webSocket->state(), WebSocketState::Closed);
  Client().Reconnect();
  Frame();
  ASSERT_THAT(sockets->connections, SizeIs(3));
  EXPECT_EQ(connection().state, WebSocketState::Open);
  EXPECT_THAT(log->infos(), Contains("websocket is open"));
}

TEST_F(Session, ASecondConnectReplacesTheConnectionAndItsHeartbeat) {
  UseWebSocket();
  // This connection is replaced before a frame has run, so it never reports that it opened.
  Client().ConnecToServer("wss://abandoned");
  Client().ConnecToServer("wss://third");
  Advance(11s);
  EXPECT_EQ(sockets->connections[0]->state, WebSocketState::Closed);
  EXPECT_THAT(log->infos(), Contains("websocket is open").Times(1));
  // Beats at 0, 5 and 10 s. A heartbeat left over from a replaced connection would add to them.
  EXPECT_THAT(connection().text_frames, SizeIs(3));
}

TEST_F(Session, ClosesWhenAskedAndWhenDestroyed) {
  UseWebSocket();
  const RoutineHandle closing = Client().StartRoutine(Client().CloseWebSocket());
  // The routine has already let go of the socket when StartRoutine returns, while its end comes 2
  // s later.
  EXPECT_EQ(Client().webSocket, nullptr);
  EXPECT_EQ(TimeOf([&] { Await(closing.Ended()); }), 2s);

  UseWebSocket();
  // Leaves a message unhandled at the moment of destruction. The 20 s that follow span several
  // beats, none of which may reconnect.
  connection().SendText("{}");
  Client().Destroy();
  Advance(20s, 1s);
  EXPECT_THAT(sockets->connections, SizeIs(2));
  EXPECT_EQ(connection().state, WebSocketState::Closed);
}

TEST_F(Session, CachesTheServerTime) {
  UseWebSocket();
  Client().GetServerTime();
  Frame();
  EXPECT_EQ(Records().Get("ServerTime")["time"], engine().time().UnixMilliseconds());
  Receive(R"({"constructor":268468226,"currentTimeMillis":1700000000000})");
  EXPECT_FALSE(Records().Get("ServerTime"));
  EXPECT_THAT(log->exceptions(), IsEmpty());
}

TEST_F(Session, NotesAnnouncedVersionsAndPollsForOtherNotices) {
  UseWebSocket();
  // With num 2 the versions come from updateList. B is given as text and exceeds 32 bits.
  ReceiveNotice({{"type", "update"}, {"num", 2}, {"updateList", {{"A", 9}, {"B", "5000000000"}}}});
  // With num 1 the field and its version stand in the notice itself. A goes from 9 down to 3: the
  // latest notice wins, not the highest version.
  ReceiveNotice({{"type", "update"}, {"num", "1"}, {"bizFields", "A"}, {"dataVersion", "3"}});
  // Another type leaves the versions alone, so C never appears.
  ReceiveNotice({{"type", "other"}, {"num", 1}, {"bizFields", "C"}, {"dataVersion", 1}});
  EXPECT_THAT(Records().baseDataVersion,
              testing::UnorderedElementsAre(testing::Pair("A", 3), testing::Pair("B", 5000000000)));
  EXPECT_THAT(sent, IsEmpty());
  ReceiveNotice({{"msgType", 1}});
  EXPECT_THAT(sent, SizeIs(1));
}

TEST_F(Session, SurvivesMalformedMessages) {
  UseWebSocket();
  // The number is how many exceptions the message may log: 0 where it is passed over, 1 where
  // handling it fails. The 100,000 open brackets must end in an error too, not in an exhausted
  // stack.
  for (const auto& [text, failures] : std::vector<std::pair<std::string, int>>{
           {"[1]", 0},
           {R"({"mediaConstructor":"1879216127"})", 0},
           {R"({"mediaConstructor":"1879216127","msgPreContent":{}})", 0},
           {"{", 1},
           {std::string(100'000, '['), 1},
           {R"({"constructor":"268468226"})", 1},
           {R"({"uri":1,"mediaConstructor":"1879216127","msgPreContent":{"noticeContent":{}}})", 1},
           {R"({"mediaConstructor":"1879216127","msgPreContent":[]})", 1},
           {R"({"mediaConstructor":"1879216127","msgPreContent":{"noticeContent":{"type":"update","num":{}}}})", 1},
       }) {
    log->Clear();
    Receive(text);
    EXPECT_THAT(log->exceptions(), SizeIs(failures)) << text.substr(0, 100);
  }
  // As text this would fail to parse. A binary frame is only logged.
  connection().Send({.is_text = false, .data = "{"}, {});
  Frame();
  EXPECT_THAT(log->infos(), ElementsAre("OnBinary "));
  EXPECT_THAT(sent, IsEmpty());
  EXPECT_TRUE(Await(Sdk().getServerTimeAsync()));
}

}  // namespace
}  // namespace storyshell
