/*
 * Tests the WebSocket client twice over: against a real loopback server, and with a queue whose
 * network side the test plays itself. In the first half a test sends command words, Answer acts on
 * them at the server, and the client's handlers turn what comes back into strings in one list, so
 * order across kinds of event can be compared. Events reach that list only while the test runs
 * frames. The QueuedSocket tests call the reporter directly and check when reading stops and
 * resumes. Address parsing is tested last, without a connection.
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/websocket/beast_websocket_connector.h"
#include "platform/websocket/queued_websocket.h"
#include "platform/websocket/websocket_address.h"
#include "tests/platform/network_test.h"

namespace storyshell {
namespace {

using demo::Peer;

// Each test runs over ws and over wss.
class RealWebSocket : public NetworkTest, public testing::WithParamInterface<bool> {
 protected:
  // The server obeys a few words and echoes the rest.
  void Answer(const Peer& peer, const WebSocketMessage& message) {
    // Counted before the words are looked at, so commands count as well as echoes.
    ++received;
    if (message.data == "target") return peer->SendText(peer->target());
    if (message.data == "ping") return peer->Ping();
    if (message.data == "close") return peer->Close();
    if (message.data == "drop") return peer->Drop();
    // One byte over the limit.
    if (message.data == "flood") return peer->SendText(std::string(kLongestWebSocketMessage + 1, 'x'));
    // The byte 0xff occurs nowhere in valid UTF-8, which a text message must be.
    if (message.data == "garble") return peer->SendText("\xff");
    // Due in an hour, so no test sees this answer. It leaves the server with a send that is still
    // waiting.
    if (message.data == "later") return peer->SendText("later", 1h);
    if (message.data == "stream") {
      for (char letter = 'a'; letter <= 'p'; ++letter) peer->SendText(std::string(kStreamed, letter));
      return peer->SendText("end");
    }
    peer->Send(message, {});
  }

  WebSocketEvents Recorded() {
    return {.on_open = [this] { events.emplace_back("open"); },
            .on_message = [this](const auto& m) { events.push_back((m.is_text ? "text " : "binary ") + m.data); },
            .on_close = [this](std::uint16_t code) { events.push_back(Concat("close ", code)); },
            .on_error = [this](const std::string& error) { events.push_back("error " + error); }};
  }

  // The new connection is made first, and the assignment then destroys the one held before.
  void Connect(const std::string& address) { socket = engine().websockets().Connect(address, Recorded()); }
  void Open() {
    Connect(server->WebSocketUrl("/play?a=b"));
    ASSERT_THAT(Next(1), ElementsAre("open"));
    ASSERT_EQ(socket->state(), WebSocketState::Open);
  }
  // Waits for at least the given number of events but hands over all that have come, so an extra
  // one fails the caller's comparison. The list is left empty for the next call.
  std::vector<std::string> Next(std::size_t count) {
    SpinUntil([&] { return events.size() >= count; });
    return std::exchange(events, {});
  }
  // A failure is two events in this order. Code 1006 is the one the protocol reserves for a
  // connection that ended without a close frame. An empty text matches any error.
  void ExpectFailure(const std::string& error) {
    EXPECT_THAT(Next(2), ElementsAre(AllOf(StartsWith("error "), HasSubstr(error)), "close 1006"));
    EXPECT_EQ(socket->state(), WebSocketState::Closed);
  }
  static std::string UrlOf(const DeadPort& port) { return (GetParam() ? "wss://" : "ws://") + port.host(); }

  static constexpr std::size_t kStreamed = std::size_t{1} << 20;

  // Atomic, like the next counter, because the server's handlers change it while the test may be
  // reading it.
  std::atomic<int> received = 0;
  std::atomic<int> closed = 0;
  // Must stay above the server, whose initialiser reads it: members are built in the order of
  // declaration.
  const std::optional<demo::Certificate> shown = GetParam() ? std::optional(certificate) : std::nullopt;
  // Optional so that a test can end the server early with reset. Standing below the counters, it
  // is destroyed before them, and its handlers write to them.
  std::optional<demo::LoopbackServer> server{
      std::in_place,
      demo::ServerHandlers{.on_message = std::bind_front(&RealWebSocket::Answer, this),
                           .on_pong = [](const Peer& peer) { peer->SendText("got the pong"); },
                           .on_close = [this](const Peer&) { ++closed; }},
      shown};
  // Declared before the socket so that it outlives it, as the socket's handlers append here.
  std::vector<std::string> events;
  std::unique_ptr<WebSocket> socket;
};

INSTANTIATE_TEST_SUITE_P(, RealWebSocket, testing::Bool(), [](const auto& tls) { return tls.param ? "wss" : "ws"; });

TEST_P(RealWebSocket, CarriesMessagesInOrderJoinsFragmentsAndAnswersPings) {
  Open();
  const std::string fragmented(100'000, 'x');
  // The answer to this one is an hour away and must not hold up the five that follow.
  socket->SendText("later");
  socket->SendText("target");
  socket->SendText(fragmented);
  socket->SendBinary({0xff, 0x01});
  socket->SendText("");
  // The server's text about the pong comes only if the client answered the ping by itself.
  socket->SendText("ping");
  EXPECT_THAT(Next(5),
              ElementsAre("text /play?a=b", "text " + fragmented, "binary \xff\x01", "text ", "text got the pong"));
}

TEST_P(RealWebSocket, ReadsNoFurtherAheadOfTheMainThreadThanTheBoundAllowsAndLosesNothing) {
  Open();
  socket->SendText("stream");
  // Time enough to read most of the 16 MiB, had nothing stopped the reader.
  std::this_thread::sleep_for(1s);
  std::size_t most_in_a_frame = 0;
  std::string letters;
  while (!letters.ends_with('!')) {
    Frame();
    // Handlers run inside Frame, so the size of the list here is what one frame delivered.
    most_in_a_frame = std::max(most_in_a_frame, events.size());
    for (const std::string& event : std::exchange(events, {})) {
      // Shrinks each event to one character: a whole message is "text " and 1 MiB of one letter,
      // and its last character stands for it. Anything of another length shows up as a question
      // mark.
      letters += event == "text end" ? '!' : event.size() == 5 + kStreamed ? event.back() : '?';
    }
  }
  EXPECT_EQ(letters, "abcdefghijklmnop!");
  // The queue may hold the messages that fit the bound and the one that went past it, because the
  // reader is stopped only after handing that one over.
  EXPECT_LE(most_in_a_frame, QueuedWebSocket::kMostBytesQueued / kStreamed + 1);
}

TEST_P(RealWebSocket, ClosesAfterTheFramesAlreadyGivenAndSendsNoneUnlessOpen) {
  Connect(server->WebSocketUrl());
  // Dropped, not kept until the connection opens. The count of 50 at the end shows that neither
  // this text nor the late one arrived.
  socket->SendText("too early");
  EXPECT_THAT(Next(1), ElementsAre("open"));
  // Half a megabyte, given just before Close, which must let all of it go out before the close
  // frame.
  for (int i = 0; i < 50; ++i) socket->SendText(std::string(10'000, 'x'));
  socket->Close();
  EXPECT_EQ(socket->state(), WebSocketState::Closing);
  socket->SendText("too late");
  EXPECT_THAT(Next(1), ElementsAre("close 1000"));
  EXPECT_EQ(socket->state(), WebSocketState::Closed);
  EXPECT_EQ(received, 50);
}

TEST_P(RealWebSocket, TheServersCloseComesAfterItsMessagesAndIsNoErrorEvenWhileSending) {
  Open();
  socket->SendText("last");
  socket->SendText("close");
  // Keeps the client writing while the server's close arrives. A write that fails at that point
  // must not turn the normal end, code 1000, into an error.
  for (int i = 0; i < 50; ++i) socket->SendText("later");
  EXPECT_THAT(Next(2), ElementsAre("text last", "close 1000"));
}

TEST_P(RealWebSocket, AFailureOfAnOpenConnectionIsAnErrorAndThenAClose) {
  for (const auto& [word, error] : {std::pair{"drop", ""}, {"flood", "too long"}, {"garble", ""}}) {
    SCOPED_TRACE(word);
    Open();
    socket->SendText(word);
    ExpectFailure(error);
  }
  // Only the shell's own limit is told in every environment.
  EXPECT_THAT(log->warnings(), ElementsAre(HasSubstr("ends: a message is longer than 16 MiB")));
  Open();
  // The server goes away under an open connection, with no command sent.
  server.reset();
  ExpectFailure("");
}

TEST_P(RealWebSocket, SoIsAFailedAttempt) {
  const DeadPort refusing(DeadPort::kRefusing);
  const demo::LoopbackServer http_only({}, shown);
  // One case each for a port that refuses, a server without WebSocket handlers and an address of
  // the wrong scheme.
  const std::pair<std::string, std::string> cases[] = {
      {UrlOf(refusing), "refused"}, {http_only.WebSocketUrl(), "declined"}, {server->Url(), "not a ws://"}};
  for (const auto& [address, error] : cases) {
    Connect(address);
    // Even an address that cannot be used is not reported from within Connect: the state is
    // Connecting first, and the error comes as an event.
    EXPECT_EQ(socket->state(), WebSocketState::Connecting);
    ExpectFailure(error);
  }

  const DeadPort silent(DeadPort::kSilent);
  Connect(UrlOf(silent));
  // Giving up before the connection is open counts as a failed attempt, so it ends with 1006 and
  // not with 1000.
  socket->Close();
  ExpectFailure("closed while connecting");

  const auto impatient = MakeBeastWebSocketConnector(engine().main_thread(), {.connect_timeout = 20ms});
  socket = impatient->Connect(UrlOf(silent), Recorded());
  ExpectFailure("timed out");
}

TEST_P(RealWebSocket, ReachesALaterAddressWhenTheFirstOnesAreSilentOrRefuse) {
  // Takes the server's own port number, since the listed addresses are tried with the port from
  // the URL.
  const DeadPort dropping(DeadPort::kDropping, "127.0.0.2", server->port());
  // The lookup is replaced by a fixed list in which only the last address has the server behind
  // it.
  const auto connector = MakeBeastWebSocketConnector(
      engine().main_thread(), {.ca_file = options.settings.ca_file, .connect_timeout = 10s},
      [](const std::string& /*host*/) { return std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.1"}; });
  socket = connector->Connect(server->WebSocketUrl(), Recorded());
  EXPECT_THAT(Next(1), ElementsAre("open"));
}

TEST_P(RealWebSocket, AHandlerMayDestroyItsConnectionWhichEndsTheEventsAndClosesIt) {
  WebSocketEvents handlers = Recorded();
  handlers.on_open = [this] {
    for (const char* text : {"one", "two"}) socket->SendText(text);
  };
  // Destroys the socket from inside its own handler and then goes on using the message and the
  // captured handler, so both must stay valid until the call returns.
  handlers.on_message = [this, record = handlers.on_message](const WebSocketMessage& message) {
    socket.reset();
    record(message);
  };
  socket = engine().websockets().Connect(server->WebSocketUrl(), handlers);
  SpinUntil([&] { return closed == 1; });
  // Gives the echo of "two" a chance to be delivered, which would be wrong now that the socket is
  // gone.
  Frame();
  EXPECT_THAT(events, ElementsAre("text one"));
}

TEST_P(RealWebSocket, ShutdownWaitsForNoConnectionAndASocketMayOutliveIt) {
  Open();
  const DeadPort silent(DeadPort::kSilent);
  // An attempt that gets no answer, so Shutdown would hang here if it waited for attempts to
  // finish.
  const auto connecting = engine().websockets().Connect(UrlOf(silent), Recorded());
  socket->SendText("echo");
  Shutdown();

  // Calls on a socket that outlived the engine's shutdown are allowed and have no effect on the
  // list of events.
  socket->SendText("nowhere");
  socket->Close();
  Restart();
  SpinUntil([&] { return closed == 1; });
  EXPECT_THAT(events, IsEmpty());
}

// The main thread's half, with the network's half played by the test.
class QueuedSocket : public EngineTest {
 protected:
  QueuedSocket() {
    // The reporter is already there, because the socket's constructor calls the function that
    // fills it in.
    reporter->Opened();
    Frame();
  }

  int resumed = 0;
  int delivered = 0;
  std::size_t held = 0;  // by the messages delivered, with what each counts besides its own buffer
  // Must stand above the socket, which assigns it while being built.
  std::optional<QueuedWebSocket::Reporter> reporter;
  QueuedWebSocket socket{engine().main_thread(),
                         {.on_message =
                              [this](const WebSocketMessage& message) {
                                ++delivered;
                                held += message.data.capacity() + QueuedWebSocket::kMessageCost;
                                // Thrown for each message, so the tests also show that a failing
                                // handler upsets neither the count of queued bytes nor the
                                // resuming.
                                throw std::runtime_error("a handler's failure");
                              }},
                         [this](const QueuedWebSocket::Reporter& given) {
                           reporter.emplace(given);
                           return QueuedWebSocket::Wire{
                               .send = [](const WebSocketMessage&) {}, .close = [] {}, .resume = [this] { ++resumed; }};
                         }};
};

TEST_F(QueuedSocket, StopsTheReaderPastTheBoundAndLetsItOnOnceHalfIsLeftWhateverTheHandlersDo) {
  // Made so that text and fixed cost together are a quarter of the bound. Four of them fill it
  // exactly, which still lets the reader go on; the one-byte message after them does not.
  const std::string quarter(QueuedWebSocket::kMostBytesQueued / 4 - QueuedWebSocket::kMessageCost, 'x');
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(reporter->Received({.data = quarter}));
  EXPECT_FALSE(reporter->Received({.data = "x"}));
  EXPECT_FALSE(reporter->Received({.data = quarter}));  // had the reader not stopped
  Frame();
  EXPECT_EQ(delivered, 6);
  // One resume for the whole emptied queue, not one for each message.
  EXPECT_EQ(resumed, 1);
  EXPECT_THAT(log->exceptions(), SizeIs(6));

  // Under the bound all along: nothing to resume.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reporter->Received({.data = quarter}));
  Frame();
  EXPECT_EQ(resumed, 1);

  // A flood of empty messages is bounded too.
  std::size_t empty = 0;
  while (reporter->Received({}) && empty <= QueuedWebSocket::kMostBytesQueued) ++empty;
  // An empty message still counts its fixed cost and the room inside an empty string. The loop's
  // second condition only ends it should the bound fail.
  EXPECT_EQ(empty, QueuedWebSocket::kMostBytesQueued / (QueuedWebSocket::kMessageCost + std::string().capacity()));
}

// As the reader hands them over, short messages come in buffers with room for a whole read.
TEST_F(QueuedSocket, CountsWhatAMessageHoldsAndNotOnlyItsBytes) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{700}, std::size_t{1500}}) {
    SCOPED_TRACE(size);
    held = 0;
    bool reads_on = true;
    while (reads_on) {
      std::string data;
      data.reserve(1536);
      data.assign(size, 'x');
      reads_on = reporter->Received({.data = std::move(data)});
    }
    Frame();
    // The last message accepted may overrun the bound, hence the allowance of one buffer and one
    // fixed cost.
    EXPECT_LE(held, QueuedWebSocket::kMostBytesQueued + 1536 + QueuedWebSocket::kMessageCost);
  }
  // One resume for each of the four sizes.
  EXPECT_EQ(resumed, 4);
}

TEST(WebSocketAddress, SplitsAnAddressAndRefusesWhatCouldCorruptTheRequest) {
  using testing::FieldsAre;
  // The fields are whether TLS is used, the host to look up, the port, the host as written with
  // any port that is not the default, and the request target.
  EXPECT_THAT(WebSocketAddress::Parse("WSS://a.example"), FieldsAre(true, "a.example", "443", "a.example", "/"));
  // The fragment is dropped and the missing path becomes a slash before the query.
  EXPECT_THAT(WebSocketAddress::Parse("ws://a?b#c"), FieldsAre(false, "a", "80", "a", "/?b"));
  // The brackets are taken off for the lookup but kept where a port follows.
  EXPECT_THAT(WebSocketAddress::Parse("ws://[::1]:81/a%20b"), FieldsAre(false, "::1", "81", "[::1]:81", "/a%20b"));
  // The name is put in lower case and then into its ASCII form.
  EXPECT_THAT(WebSocketAddress::Parse("wss://G\u00fcod.test:8443"),
              FieldsAre(true, "xn--god-hoa.test", "8443", "xn--god-hoa.test:8443", "/"));
  // A name of ASCII characters stands as it is, and a final dot stays for the name lookup.
  EXPECT_THAT(WebSocketAddress::Parse("wss://AB--cd.test./ws"),
              FieldsAre(true, "ab--cd.test.", "443", "ab--cd.test.", "/ws"));
  EXPECT_THAT(WebSocketAddress::Parse("ws://xn--zz.example"),
              FieldsAre(false, "xn--zz.example", "80", "xn--zz.example", "/"));
  // A port must fit in 16 bits. A space or line break in the target would end the request line
  // early and let the rest pass for a header.
  for (const char* bad : {"", "a.example", "ws://", "ws://a:99999", "ws://a/b c", "ws://a/\r\nHost: b", "ws://a..b"}) {
    EXPECT_THROW(WebSocketAddress::Parse(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace storyshell
