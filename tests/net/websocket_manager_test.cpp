/*
 * Checks how requests travel over the WebSocket and find their replies. The manager gives each
 * request a seq, the server's reply carries it back, and acceptDic holds arrived replies under it
 * until the waiting request claims its own. The tests cover this matching, the five-second
 * time-out, and the bounds in number and bytes on replies that nobody claims.
 */
#include "net/websocket_manager.h"

#include "bootstrap/url_manager.h"
#include "net/websocket_client.h"
#include "platform/task/waits.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class SocketRequests : public GameTest {
 protected:
  // The environment comes first, since the socket is opened with its address and token.
  SocketRequests() {
    UseTestEnvironment();
    UseWebSocket();
  }
  static WebsocketManager& Manager() { return WebsocketManager::instance(); }
  static Task<Reply> Ask() { return Manager().GetServerTimeAsyncApi(JsonRef::Object()); }
};

TEST_F(SocketRequests, CarryPathTokenAndSequenceAndYieldTheWholeMessage) {
  const JsonRef request = Parsed(R"({"seq":"old","sKey":"k"})");
  const std::string path = "/app/h5/sdk/brand/getGoldCoin";
  // Taken before the call, because the seq begins with the path and the milliseconds at which the
  // request is made.
  const std::string prefix = Concat(path, engine().time().UnixMilliseconds());
  AnswerNext(R"({"response":1})");
  const Reply reply = Await(Manager().GetGoldCoinAsync(request));

  // The manager writes into the caller's own object, so the new seq can be read back here. It
  // replaces "old" in place and therefore stays the first member, while uri and token are
  // appended.
  const std::string seq = MemberText(*request, "seq");
  // The six digits never start with 0, so they run from 100000 to 999999.
  EXPECT_THAT(seq, testing::MatchesRegex(prefix + "[1-9][0-9]{5}"));
  EXPECT_EQ(sent.at(0).text, ToIndented({{"seq", seq}, {"sKey", "k"}, {"uri", path}, {"token", kToken}}));
  EXPECT_EQ(reply, ToIndented({{"response", 1}, {"uri", path}, {"seq", seq}}));
  EXPECT_THAT(log->infos(), ElementsAre(Concat("send time is ", engine().time().UnixSeconds(), " seq is ", seq)));
  // Claiming a reply removes it from the table.
  EXPECT_EQ(Manager().acceptDic.size(), 0);
}

TEST_F(SocketRequests, SomeWriteNoSendLineAndOneFillsAMap) {
  Await(Manager().InitGlobalDataAsyncApi(JsonRef::Object()));
  Await(Manager().UpdateGlobalWithDataVersionAsyncApi(JsonRef::Object()));
  Await(Manager().SendReq(JsonRef::Object(), "/any/path"));
  EXPECT_EQ(sent.back().path, "/any/path");
  EXPECT_THAT(log->infos(), IsEmpty());

  // The map is filled in for the caller as well: afterwards it equals what was sent, token
  // included.
  TextMap map{{"sKey", "k"}};
  Await(Manager().ClearAllAsync(map));
  EXPECT_EQ(Json(map), sent.back().request);
  EXPECT_EQ(map.at("token"), kToken);
  EXPECT_THROW(Await(Manager().ParseSDKH5Token(nullptr)), JsonError);
}

TEST_F(SocketRequests, ManyInOneMillisecondEachGetTheirOwnReply) {
  // Among 5,000 draws of six digits, about 14 pairs would be the same.
  constexpr int kRequests = 5000;
  // Each reply repeats its request's number, so a mix-up would show. The delays of 0 to 29 ms
  // shuffle the order: reply 30 comes at once, reply 29 after 29 ms.
  server->SetTamper([](const demo::Exchange& exchange) {
    const int number = ToInt32(exchange.request["number"]);
    return demo::Mishap{kAnswer, ToCompact({{"number", number}}), 1ms * (number % 30)};
  });
  std::vector<Task<Reply>> requests;
  requests.reserve(kRequests);
  // All are made before time moves on, so the milliseconds in their seqs are the same.
  for (int i = 0; i < kRequests; ++i) requests.push_back(Manager().SendReq(JsonRef::Object({{"number", i}}), "/p"));
  const std::vector<Reply> replies = Await(WhenAll(std::move(requests)));
  for (int i = 0; i < kRequests; ++i) ASSERT_EQ(ParseJson(replies[i].value())["number"], i);
}

TEST_F(SocketRequests, TimeOutAfterFiveSecondsAndKeepALateReply) {
  mishaps = {{.delay = 6s}};
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Await(Ask()), ""); }), 5s);
  EXPECT_THAT(log->warnings(), ElementsAre("心跳超时"));
  const std::string seq = MemberText(sent.at(0).request, "seq");
  // The reply is due after 6 s and the request gave up after 5, so nothing is stored yet. One
  // second later it is kept under its seq, although nobody waits.
  EXPECT_THROW(Manager().getMessageResp(seq), std::out_of_range);
  Advance(1s);
  EXPECT_THAT(Manager().getMessageResp(seq), HasSubstr(seq));
}

TEST_F(SocketRequests, AReplyThatArrivedDuringALongFrameCounts) {
  Task<Reply> reply = Ask();
  // The reply and the time limit both fall within this one frame, and the reply must win.
  Frame(6s);
  EXPECT_NE(reply.Take(), "");
}

TEST_F(SocketRequests, WithoutAnOpenConnectionEndInTheSameTimeOut) {
  sockets->opens = false;
  // The new connection never opens, so the request runs into its full time-out instead of failing
  // early.
  WebsocketClient::instance().Reconnect();
  EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Await(Ask()), ""); }), 5s);
  // Loading the scene leaves no socket at all. That adds a warning of its own, but the request
  // ends the same way.
  scene().Load();
  UseTestEnvironment();
  EXPECT_EQ(Await(Ask()), "");
  EXPECT_THAT(log->warnings(), ElementsAre("websocket is null", "心跳超时"));
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(SocketRequests, OnlyTheNewestUnclaimedRepliesAreKept) {
  mishaps = {{.delay = 1s}};
  Task<Reply> waiting = Ask();
  // Nobody waits for this reply, which makes it the oldest unclaimed one. The 1023 below fill the
  // table to its bound of 1024, and one more pushes it out.
  Manager().GetAllDataApi();
  const std::string oldest = MemberText(sent.back().request, "seq");
  for (int i = 0; i < 1023; ++i) connection().SendText(ToCompact({{"uri", ""}, {"seq", i}}));
  Frame();
  EXPECT_TRUE(Manager().getMessageAccept(oldest));
  connection().SendText(R"({"uri":"","seq":"one more"})");
  EXPECT_NE(Await(std::move(waiting)), "");
  EXPECT_FALSE(Manager().getMessageAccept(oldest));
  // The reply that was waited for is claimed and gone, so 1024 unclaimed ones remain.
  EXPECT_EQ(Manager().acceptDic.size(), 1024);
}

TEST_F(SocketRequests, UnclaimedRepliesHoldAFewMebibytesWhileAWaitedReplyMayBeLarger) {
  const std::size_t large = ReplyTable::kMostUnclaimedBytes + 1;
  mishaps = {{kAnswer, ToCompact({{"large", std::string(large, 'y')}}), 1s}};
  Task<Reply> waiting = Ask();
  const std::string mebibyte(std::size_t{1} << 20, 'x');
  // Each reply is a little over 1 MiB, so three fit within the bound and the first two of the five
  // are dropped.
  for (int i = 0; i < 5; ++i) connection().SendText(Concat(R"({"uri":"","seq":)", i, R"(,"pad":")", mebibyte, "\"}"));
  Frame();
  // Four of them, with their sequence texts, are just over the bound.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Manager().getMessageAccept(ToText(Json(i))), i >= 2) << i;
  // This reply alone exceeds the bound, yet it is delivered, because a request waits for it.
  EXPECT_GT(Await(std::move(waiting)).value().size(), large);
  EXPECT_EQ(Manager().acceptDic.size(), 3);
}

TEST_F(SocketRequests, DroppedRepliesAreToldInEveryEnvironmentOnceForEachBurst) {
  // Warnings about dropped replies must appear under env=prod too.
  UrlManager::instance().SetToken("https://h/?env=prod");
  int sent_strays = 0;
  const auto stray = [&](int count) {
    for (int i = 0; i < count; ++i) connection().SendText(ToCompact({{"uri", ""}, {"seq", ++sent_strays}}));
    Frame();
  };
  // 1000 replies fit, and the third batch passes 1024, so 476 are dropped with a single warning.
  for (int i = 0; i < 3; ++i) stray(500);
  Advance(BurstWarning::kQuiet - 1s);
  // A drop before kQuiet has passed belongs to the same burst and adds no warning. After a full
  // kQuiet the next one does.
  stray(1);
  EXPECT_THAT(log->warnings(), ElementsAre(HasSubstr("replies that nobody waited for are being dropped")));
  Advance(BurstWarning::kQuiet);
  stray(1);
  EXPECT_THAT(log->warnings(), SizeIs(2));
  EXPECT_EQ(Manager().acceptDic.size(), ReplyTable::kMostUnclaimed);
}

}  // namespace
}  // namespace storyshell
