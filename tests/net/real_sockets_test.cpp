/*
 * Runs the same requests through the real HTTP and WebSocket clients against a TLS server on
 * loopback, to check size limits, bad replies and shutdown. The constructor connects both clients,
 * Init sends one request over the transport that the parameter picks, and SetTamper changes how
 * the server answers from then on.
 */
#include "net/http_manager.h"
#include "net/websocket_client.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

// The real clients and a game server on loopback, over TLS. The parameter says whether requests take the WebSocket.
class RealSockets : public EngineTest, public testing::WithParamInterface<bool> {
 protected:
  // The key pairs and the CA file must be set before Restart. The addresses follow it, and the
  // wait at the end ensures that a test never starts on a socket that is still opening.
  RealSockets() {
    options.settings.cipher_pairs = game.cipher_pairs();
    options.settings.ca_file = certificate.WriteCaFile(folder / "ca.pem");
    Restart();
    HttpManager::instance().UrlAddress = wire.Url();
    WebsocketClient::instance().param = "token";
    WebsocketClient::instance().ConnecToServer(wire.WebSocketUrl());
    SpinUntil([] { return WebsocketClient::instance().IsOpen(); });
  }

  static Task<Reply> Init(const std::string& content) {
    return GameServerApi::Transport(GetParam())
        .InitGlobalDataAsyncApi(JsonRef::Object({{"sKey", "token"}, {"bizFields", "R"}, {"bizContent", content}}));
  }

  // The order matters: wire is built from game and certificate, so it is declared after them and
  // destroyed before them.
  const demo::Certificate certificate = demo::Certificate::ForLoopback();
  demo::GameServer game{demo::ThrowawayCipherPairs()};
  demo::LoopbackServer wire{game.Handlers(), certificate};
};

TEST_P(RealSockets, CarryALargeRequestAndItsReply) {
  const std::string content = ToCompact({{"text", std::string(100'000, 'x') + "汉"}});
  EXPECT_EQ(ParseJson(AwaitThreads(Init(content)).value())["response"]["bizContent"], content);
}

TEST_P(RealSockets, AReplyThatIsNotUtf8IsNoReplyAndALaterRequestWorks) {
  game.SetTamper([](const demo::Exchange&) { return demo::Mishap{kGarble, "\xFF"}; });
  Task<Reply> reply = Init("{}");
  if (GetParam()) {
    // The protocol has the connection fail on such a frame. The heartbeat then renews it.
    SpinUntil([] { return !WebsocketClient::instance().IsOpen(); });
    Advance(10s, 1s);
    SpinUntil([] { return WebsocketClient::instance().IsOpen(); });
  }
  // The transports report failure differently: HTTP gives std::nullopt, the WebSocket an empty
  // text after its time-out.
  EXPECT_TRUE(IsNullOrEmpty(AwaitThreads(std::move(reply))));
  game.SetTamper(nullptr);
  EXPECT_FALSE(IsNullOrEmpty(AwaitThreads(Init("{}"))));
}

TEST_P(RealSockets, QuittingDoesNotWaitForRequestsInFlight) {
  std::atomic<bool> arrived = false;
  game.SetTamper([&](const demo::Exchange&) {
    arrived = true;
    // A shutdown that waited for this reply would take an hour.
    return demo::Mishap{.delay = 1h};
  });
  const Task<Reply> reply = Init("{}");
  SpinUntil([&] { return arrived.load(); });
  Shutdown();
  EXPECT_FALSE(reply.done());
}

INSTANTIATE_TEST_SUITE_P(Transport, RealSockets, testing::Bool());

}  // namespace
}  // namespace storyshell
