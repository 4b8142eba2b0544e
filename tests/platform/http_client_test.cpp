#include <atomic>
#include <future>
#include <thread>

#include "platform/http/curl_http_client.h"
#include "platform/http/url.h"
#include "platform/task/worker.h"
#include "tests/platform/network_test.h"

namespace storyshell {
namespace {

using demo::LoopbackServer;
using demo::ServerReply;
using demo::ServerRequest;
using Fault = ServerReply::Fault;
using Verdict = HttpResponse::Verdict;

// Takes one post on a port of its own and answers it, but reads it a few KiB at a time, into a small window. If asked,
// it first takes the post at once and sends it on to the same connection with a 307.
class SlowReader {
 public:
  explicit SlowReader(bool redirects_first = false) : redirects_first_(redirects_first) {
    const int window = 16 << 10;
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {inet_addr("127.0.0.1")}};
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window) != 0 || bind(listener_, any, size) != 0 ||
        getsockname(listener_, any, &size) != 0 || listen(listener_, 1) != 0) {
      throw std::system_error(errno, std::generic_category());
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread([this] { Serve(); });
  }
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;
  ~SlowReader() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }

  std::string Url() const { return Concat("http://127.0.0.1:", port_, "/"); }

 private:
  void Serve() const {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    if (redirects_first_) {
      Read(connection, 0ms);
      Reply(connection, "HTTP/1.1 307 Temporary Redirect\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    }
    const bool whole = Read(connection, 10ms);
    Reply(connection, Concat("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n", whole ? "all read" : "cut off"));
    close(connection);
  }

  // Reads one post, pausing after each piece. Returns whether it came whole.
  static bool Read(int connection, std::chrono::milliseconds pause) {
    std::string request;
    std::array<char, 8 << 10> piece{};
    std::size_t end = std::string::npos;
    while (end == std::string::npos || request.size() < end) {
      const ssize_t count = read(connection, piece.data(), piece.size());
      if (count <= 0) break;
      request.append(piece.data(), static_cast<std::size_t>(count));
      if (const std::size_t head = request.find("\r\n\r\n"); end == std::string::npos && head != std::string::npos) {
        const std::size_t length = request.find("Content-Length: ");
        end = head + 4 + std::stoul(request.substr(length + 16));
      }
      std::this_thread::sleep_for(pause);
    }
    return request.size() == end;
  }

  static void Reply(int connection, const std::string& reply) {
    EXPECT_EQ(write(connection, reply.data(), reply.size()), std::ssize(reply));
  }

  const bool redirects_first_;
  const int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::jthread thread_;
};

class RealHttp : public NetworkTest {
 protected:
  ServerReply Answer(const ServerRequest& request) {
    ++requests;
    const std::string& target = request.target;
    if (target.starts_with("/to/")) return {.status = 302, .headers = {{"Location", target.substr(4)}}};
    if (target.starts_with("/30") && target.size() > 5 && target[4] == '/') {  // "/307/URL"
      return {.status = ParseInt32(target.substr(1, 3)), .headers = {{"Location", target.substr(5)}}, .body = "moved"};
    }
    if (target == "/loop") return {.status = 302, .headers = {{"Location", target}}};
    if (target == "/missing") return {.status = 404, .body = "gone"};
    if (target == "/throw") throw std::runtime_error("broken");
    if (target == "/drop") return {.fault = Fault::kDrop};
    if (target == "/cut") return {.body = "half of it", .fault = Fault::kCutShort};
    if (target == "/cut-head") return {.headers = {{"Server", "x"}}, .fault = Fault::kCutHead};
    if (target == "/slow") return {.body = std::string(30, 'x'), .drip = 25ms};
    if (target == "/stall") return {.body = "half of it", .fault = Fault::kStall};
    if (target == "/unframed") return {.headers = {{"Connection", "close"}}, .body = "10", .unframed = true};
    if (target == "/unframed-cut" || target == "/identity-cut") {
      std::vector<std::pair<std::string, std::string>> headers = {{"Connection", "close"}};
      if (target == "/identity-cut") headers.emplace_back("Transfer-Encoding", "identity");
      return {.headers = std::move(headers), .body = "10", .unframed = true, .fault = Fault::kCutShort};
    }
    if (target == "/never") return {.delay = 1h};
    if (target == "/protocol") return {.body = request.protocol};
    const std::string size = Concat(request.method, ' ', request.body.size());
    if (target == "/size") return {.body = size};
    if (target == "/held") return {.body = size, .release = released};
    if (target == "/last") return {.body = "last", .last_on_connection = true};
    if (target == "/late") return {.body = "late", .delay = 5ms};
    if (request.headers.contains("expect")) return {.status = 417};
    return {.body = Concat(request.method, ' ', target, ' ', request.content_type, ' ', request.body)};
  }

  Task<HttpResponse> Start(std::string url) { return engine().http().Send({.url = std::move(url)}); }
  HttpResponse Send(HttpRequest request) { return AwaitThreads(engine().http().Send(std::move(request))); }
  HttpResponse Get(std::string url) { return AwaitThreads(Start(std::move(url))); }

  // An exchange over HTTP/2 that is never answered, once half of `limit` has passed since it began.
  Task<HttpResponse> HalfwayToSilence(HttpClient& client, Duration limit) {
    const auto start = std::chrono::steady_clock::now();
    Task<HttpResponse> silent = client.Send({.url = h2.Url("/never")});
    SpinUntil([&] { return requests == 1 && std::chrono::steady_clock::now() >= start + limit / 2; });
    return silent;
  }

  // A client of its own, with this silence limit.
  std::unique_ptr<HttpClient> Client(Duration silence_limit) {
    return MakeCurlHttpClient(engine().main_thread(), engine().Service<Worker>().mailbox(),
                              {.ca_file = options.settings.ca_file, .silence_limit = silence_limit});
  }

  std::atomic<int> requests = 0;
  // What "/held" and "/last" wait for.
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  // Over HTTP/2 it redirects without reading the body, as servers do.
  const demo::ServerHandlers handlers{
      .on_request = std::bind_front(&RealHttp::Answer, this),
      .answers_first = [](const ServerRequest& head) { return head.target.starts_with("/30"); }};
  LoopbackServer secure{handlers, certificate};
  LoopbackServer plain{handlers, std::nullopt};
  LoopbackServer h2{handlers, certificate, LoopbackServer::Speaks::kHttp2};
};

TEST_F(RealHttp, CarriesMethodHeadersAndAnyBodyWithoutAskingToContinue) {
  for (const LoopbackServer* server : {&secure, &plain, &h2}) {
    EXPECT_EQ(Get(server->Url("/a?b=%20")).body, "GET /a?b=%20  ");
    EXPECT_EQ(Send(FormPost(server->Url("/"), {{"a", "+"}})).body, "POST / application/x-www-form-urlencoded a=%2B");
    for (const std::string& body : {std::string(), std::string(2 << 20, '\0')}) {
      const HttpResponse response = Send({.method = HttpRequest::Method::kPost,
                                          .url = server->Url("/"),
                                          .headers = {{"Content-Type", "x/y"}},
                                          .body = body});
      EXPECT_TRUE(response.ok() && response.error.empty()) << response.error;
      EXPECT_TRUE(response.body == "POST / x/y " + body);
    }
  }
}

TEST_F(RealHttp, TwoHundredRequestsInARowOpenOneConnection) {
  for (const LoopbackServer* server : {&secure, &h2}) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(Send(FormPost(server->Url("/"), {{"a", "b"}})).ok());
    EXPECT_EQ(server->connections(), 1);
  }
}

TEST_F(RealHttp, RequestsRunSideBySideAndEachGetsItsOwnReply) {
  for (const LoopbackServer* server : {&secure, &h2}) {
    requests = 0;
    for (int i = 0; i < 33; ++i) Start(server->Url("/never")).Forget();
    SpinUntil([&] { return requests == 33; });

    Task<HttpResponse> late = Start(server->Url("/late"));
    std::vector<Task<HttpResponse>> tasks;
    tasks.reserve(20);
    for (int i = 0; i < 20; ++i) tasks.push_back(Start(server->Url(Concat('/', i))));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(AwaitThreads(std::move(tasks[i])).body, Concat("GET /", i, "  "));
    EXPECT_EQ(AwaitThreads(std::move(late)).body, "late");
  }
}

TEST_F(RealHttp, EveryFailureIsAVerdictAndTheNextRequestWorks) {
  const DeadPort refusing(DeadPort::kRefusing);
  const std::string file = "file://" + options.settings.ca_file.string();
  const struct {
    HttpRequest request;
    Verdict verdict;
    std::string error;
  } cases[] = {
      {{.url = secure.Url("/missing")}, Verdict::kErrorStatus, "404"},
      {{.url = secure.Url("/throw"), .max_reply_bytes = 1}, Verdict::kErrorStatus, "500"},
      {{.url = secure.Url("/drop")}, Verdict::kConnectionError, ""},
      {{.url = secure.Url("/cut")}, Verdict::kConnectionError, ""},
      {{.url = plain.Url("/cut")}, Verdict::kConnectionError, "5 bytes remaining"},
      {{.url = secure.Url("/unframed-cut")}, Verdict::kConnectionError, "without tls close_notify"},
      {FormPost(secure.Url("/unframed-cut"), {}), Verdict::kConnectionError, "without tls close_notify"},
      {{.url = secure.Url("/identity-cut")}, Verdict::kConnectionError, "without tls close_notify"},
      {{.url = plain.Url("/cut-head")}, Verdict::kConnectionError, "header"},
      {{.url = plain.Url("/to//cut-head")}, Verdict::kConnectionError, "header"},
      {{.url = secure.Url("/stall"), .timeout = 50ms}, Verdict::kConnectionError, "time"},
      {{.url = plain.Url("/never"), .timeout = 0ms}, Verdict::kConnectionError, "time"},
      {{.url = secure.Url("/late"), .max_reply_bytes = 3}, Verdict::kDataError, "longer than 3 bytes"},
      {{.url = secure.Url("/loop")}, Verdict::kConnectionError, "redirects"},
      {{.url = "http://" + refusing.host()}, Verdict::kConnectionError, "connect"},
      {{.url = file}, Verdict::kConnectionError, "not supported"},
      {{.url = plain.Url("/to/ftp://" + plain.host())}, Verdict::kConnectionError, "not supported"},
      {{.url = plain.host()}, Verdict::kConnectionError, ""},  // no scheme means https
      {{.url = ""}, Verdict::kConnectionError, "url"},
      {{.url = std::string(8'100'000, 'x')}, Verdict::kConnectionError, "bad argument"},
  };
  for (const auto& [request, verdict, error] : cases) {
    SCOPED_TRACE(request.url.substr(0, 100));
    const HttpResponse response = Send(request);
    EXPECT_EQ(response.verdict, verdict);
    EXPECT_THAT(ToLowerAscii(response.error), AllOf(Not(IsEmpty()), HasSubstr(error)));
    EXPECT_EQ(Send({.url = secure.Url("/late"), .max_reply_bytes = 4}).body, "late");
  }
  // Told in every environment, once for the burst.
  EXPECT_THAT(log->warnings(), ElementsAre(StartsWith("An HTTP reply was dropped: the reply is longer than ")));
}

TEST_F(RealHttp, AnEmptyListOfHostsWithoutProxyHidesNoOther) {
  const std::pair<const char*, std::string> variables[] = {
      {"http_proxy", plain.Url()}, {"no_proxy", ""}, {"NO_PROXY", "127.0.0.2"}};
  for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
  EXPECT_TRUE(Get(Concat("http://127.0.0.3:", plain.port())).ok());
  EXPECT_FALSE(Get(Concat("http://127.0.0.2:", plain.port())).ok()) << "only the proxy could have answered";
  Shutdown();
  for (const auto& [name, value] : variables) unsetenv(name);
}

// What an embedding program may supply: it has only Send, which answers in the next frame.
struct EmbeddersClient : HttpClient {
  Task<HttpResponse> Send(HttpRequest request) override {
    const TaskSource<HttpResponse> source;
    Engine::Current().main_thread().Post([source, url = request.url] { source.Resolve({.body = url}); });
    return source.task();
  }
};

// A fetched response is there to be checked and decoded, which may take long.
TEST_F(RealHttp, AFetchedResponseArrivesOnTheWorkerWhereItHoldsUpNoOtherExchange) {
  std::thread::id worker;
  AwaitThreads(RunOffThread([&worker] { worker = std::this_thread::get_id(); }));
  EmbeddersClient embedders;
  for (HttpClient* client : {&engine().http(), static_cast<HttpClient*>(&embedders)}) {
    std::promise<void> other_exchange;
    std::atomic<int> stage = 0;
    bool on_the_worker = false;
    bool held_up_nothing = false;
    client->Fetch({.url = secure.Url("/late")}, [&](const HttpResponse& response) {
      on_the_worker = response.ok() && std::this_thread::get_id() == worker;
      stage = 1;
      held_up_nothing = other_exchange.get_future().wait_for(20s) == std::future_status::ready;
      stage = 2;
    });
    SpinUntil([&] { return stage == 1; });
    EXPECT_TRUE(AwaitThreads(client->Send({.url = secure.Url("/")})).ok());
    other_exchange.set_value();
    SpinUntil([&] { return stage == 2; });
    EXPECT_TRUE(on_the_worker);
    EXPECT_TRUE(held_up_nothing);
  }
}

TEST_F(RealHttp, FollowsRedirectsButNeverFromHttpsToHttp) {
  const std::string to_secure = "/to/" + secure.Url();
  const std::string to_plain = "/to/" + plain.Url();
  EXPECT_EQ(Get(plain.Url(to_plain + to_secure + to_secure + "/end")).body, "GET /end  ");

  requests = 0;
  EXPECT_THAT(Get(secure.Url(to_plain + "/end")).error, HasSubstr("from https to http"));
  EXPECT_THAT(Get(plain.Url(to_secure + to_plain + "/end")).error, HasSubstr("from https to http"));
  EXPECT_EQ(requests, 3);
}

TEST_F(RealHttp, AReplyWithoutALengthEndsWithItsConnection) {
  for (const LoopbackServer* server : {&secure, &plain}) {
    EXPECT_EQ(Get(server->Url("/unframed")).body, "10");
    EXPECT_EQ(Send(FormPost(server->Url("/unframed"), {})).body, "10");
  }
}

// A post's body may hold a token, and the answer is taken for its server's. Other requests go wherever they are sent.
TEST_F(RealHttp, APostFollowsARedirectOnlyWithinItsSchemeHostAndPort) {
  const LoopbackServer other(handlers, certificate);
  const std::string elsewhere[] = {Concat("https://localhost:", secure.port()), other.Url()};
  for (const int status : {301, 302, 303, 307, 308}) {
    for (const std::string& origin : elsewhere) {
      const std::string url = secure.Url(Concat('/', status, '/', origin, "/end"));
      SCOPED_TRACE(url);
      requests = 0;
      EXPECT_THAT(Send(FormPost(url, {{"sKey", "secret"}})).error,
                  HasSubstr("refused to follow a post to another scheme, host or port"));
      EXPECT_EQ(requests, 1);
      EXPECT_EQ(Get(url).body, "GET /end  ");
    }
    EXPECT_THAT(Send(FormPost(plain.Url(Concat('/', status, '/', secure.Url("/end"))), {})).error,
                HasSubstr("refused to follow a post"));
  }
  const auto here = [&](int status) { return secure.Url(Concat('/', status, '/', secure.Url("/end"))); };
  EXPECT_EQ(Send(FormPost(here(307), {{"a", "b"}})).body, "POST /end application/x-www-form-urlencoded a=b");
  EXPECT_EQ(Send(FormPost(here(308), {{"a", "b"}})).body, "POST /end application/x-www-form-urlencoded a=b");
  EXPECT_EQ(Send(FormPost(here(303), {{"a", "b"}})).body, "GET /end application/x-www-form-urlencoded ");
}

// The limit is the client's: a post to the game server names none, and a request's own time-out does not lift it.
TEST_F(RealHttp, NoRequestWaitsForEverOnAServerThatFallsSilentButASlowOneGoesOn) {
  const auto client = MakeCurlHttpClient(engine().main_thread(), engine().Service<Worker>().mailbox(),
                                         {.ca_file = options.settings.ca_file, .silence_limit = 300ms});
  const auto send = [&](HttpRequest request) { return AwaitThreads(client->Send(std::move(request))); };
  for (const std::string& url : {secure.Url("/never"), plain.Url("/never"), secure.Url("/stall")}) {
    SCOPED_TRACE(url);
    for (const HttpRequest& request : {FormPost(url, {{"a", "b"}}), HttpRequest{.url = url, .timeout = 1h}}) {
      const HttpResponse response = send(request);
      EXPECT_EQ(response.verdict, Verdict::kConnectionError);
      EXPECT_THAT(response.error, HasSubstr("nothing was received for 0.3 s"));
    }
  }
  // Told in every environment, once for the burst.
  EXPECT_THAT(log->warnings(), ElementsAre("An HTTP exchange was ended: nothing was received for 0.3 s"));
  EXPECT_THAT(send({.url = plain.Url("/slow")}).body, SizeIs(30));

  // A body that the server takes slowly, for far longer than the limit, is on its way all the while, also when a
  // redirect has it sent again.
  for (const bool redirects_first : {false, true}) {
    const SlowReader reader(redirects_first);
    const HttpResponse response =
        send({.method = HttpRequest::Method::kPost, .url = reader.Url(), .body = std::string(1 << 20, 'x')});
    EXPECT_EQ(response.body + response.error, "all read") << "redirected first: " << redirects_first;
  }
}

// Only the stalled exchange's connection is given up: a later request makes a new one, and may still use HTTP/2. The
// limit leaves room for a TLS handshake, which counts against it.
TEST_F(RealHttp, AStalledExchangeEndsItsConnectionButLeavesHttp2ToTheRequestsAfterIt) {
  const auto client = MakeCurlHttpClient(engine().main_thread(), engine().Service<Worker>().mailbox(),
                                         {.ca_file = options.settings.ca_file, .silence_limit = 2s});
  const auto get = [&](const std::string& target) { return AwaitThreads(client->Send({.url = secure.Url(target)})); };
  EXPECT_TRUE(get("/").ok());
  EXPECT_THAT(get("/stall").error, HasSubstr("nothing was received"));
  EXPECT_EQ(secure.connections(), 1);
  EXPECT_TRUE(get("/").ok());
  EXPECT_EQ(secure.connections(), 2);
  EXPECT_TRUE(get("/").ok());
  EXPECT_EQ(secure.connections(), 2);
  EXPECT_THAT(secure.protocols_offered(), ElementsAre("h2,http/1.1", "h2,http/1.1"));
}

// Over HTTP/2 exchanges share a connection. One that falls silent ends its own stream, and the others on it go on, each
// until its own silence lasts the limit: a post whose body the server took at once and answers later, a get that waits.
TEST_F(RealHttp, AnExchangeThatFallsSilentEndsOnlyItsOwnHttp2Stream) {
  constexpr Duration kLimit = 2s;
  const auto client = Client(kLimit);
  Task<HttpResponse> silent = HalfwayToSilence(*client, kLimit);
  Task<HttpResponse> taken =
      client->Send({.method = HttpRequest::Method::kPost, .url = h2.Url("/held"), .body = std::string(60'000, 'x')});
  Task<HttpResponse> waiting = client->Send({.url = h2.Url("/held")});

  EXPECT_THAT(AwaitThreads(std::move(silent)).error, HasSubstr("nothing was received"));
  release.set_value();
  for (auto [task, body] : {std::pair(&taken, "POST 60000"), {&waiting, "GET 0"}}) {
    const HttpResponse response = AwaitThreads(std::move(*task));
    EXPECT_EQ(response.body + response.error, body);
  }
  EXPECT_EQ(AwaitThreads(client->Send({.url = h2.Url("/protocol")})).body, "HTTP/2");
  EXPECT_EQ(h2.connections(), 1);
}

// A connection on which nothing was heard for the whole limit takes no new exchange, and the ones still on it go on.
TEST_F(RealHttp, AnHttp2ConnectionThatFellSilentTakesNoNewExchange) {
  constexpr Duration kLimit = 2s;
  const auto client = Client(kLimit);
  Task<HttpResponse> silent = HalfwayToSilence(*client, kLimit);
  Task<HttpResponse> waiting = client->Send({.url = h2.Url("/held")});

  EXPECT_THAT(AwaitThreads(std::move(silent)).error, HasSubstr("nothing was received"));
  EXPECT_TRUE(AwaitThreads(client->Send({.url = h2.Url("/")})).ok());
  EXPECT_EQ(h2.connections(), 2);
  release.set_value();
  const HttpResponse answered = AwaitThreads(std::move(waiting));
  EXPECT_EQ(answered.body + answered.error, "GET 0");
  // The silent connection closes once it is idle, so that the next request cannot find it.
  EXPECT_TRUE(AwaitThreads(client->Send({.url = h2.Url("/")})).ok());
  EXPECT_EQ(h2.connections(), 2);
}

// A server that redirects a post may answer before it has the body. Over HTTP/2 Debian's libcurl then spins, loses the
// reply or sends the body on empty, if the body is more than the stream's first flow-control window holds.
TEST_F(RealHttp, APostRedirectedWithinItsOriginArrivesWholeWhenTheServerSpeaksHttp2) {
  const auto client = Client(5s);
  for (const int status : {301, 302, 303, 307, 308}) {
    for (const std::size_t size : {std::size_t{70'000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(Concat(status, ", ", size));
      const std::string url = h2.Url(Concat('/', status, '/', h2.Url("/size")));
      const HttpResponse response = AwaitThreads(
          client->Send({.method = HttpRequest::Method::kPost, .url = url, .body = std::string(size, 'x')}));
      EXPECT_EQ(response.body + response.error, status < 307 ? "GET 0" : Concat("POST ", size));
    }
  }
}

// A server may end a kept connection at any moment, as one does when it reloads: over HTTP/1.1 with close_notify, over
// HTTP/2 with GOAWAY. A request that finds its reused connection so ended before any of its reply came is sent again.
TEST_F(RealHttp, ARequestWhoseReusedConnectionHasEndedIsSentAgain) {
  const auto client = Client(60s);
  const auto send = [&](const LoopbackServer& server, const char* target, std::size_t size) {
    const auto method = size > 0 ? HttpRequest::Method::kPost : HttpRequest::Method::kGet;
    return client->Send({.method = method, .url = server.Url(target), .body = std::string(size, 'x')});
  };
  for (const std::size_t size : {std::size_t{0}, std::size_t{1} << 20}) {
    // Side by side, they take a connection each, and libcurl itself tries up to six of those.
    std::vector<Task<HttpResponse>> ended;
    ended.reserve(8);
    for (int i = 0; i < 8; ++i) ended.push_back(send(secure, "/last", 0));
    for (Task<HttpResponse>& task : ended) EXPECT_EQ(AwaitThreads(std::move(task)).body, "last");
    const HttpResponse response = AwaitThreads(send(secure, "/size", size));
    EXPECT_EQ(response.body + response.error, Concat(size > 0 ? "POST " : "GET ", size));
  }
  // An HTTP/2 connection that a stream still uses is not checked before another joins it.
  const int before = requests;
  Task<HttpResponse> waiting = send(h2, "/held", 0);
  SpinUntil([&] { return requests == before + 1; });
  EXPECT_EQ(AwaitThreads(send(h2, "/last", 0)).body, "last");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1'000}}) {
    const HttpResponse response = AwaitThreads(send(h2, "/size", size));
    EXPECT_EQ(response.body + response.error, Concat(size > 0 ? "POST " : "GET ", size));
  }
  release.set_value();
  EXPECT_EQ(AwaitThreads(std::move(waiting)).body, "GET 0");
}

TEST_F(RealHttp, GivesUpOnAHandshakeThatGetsNoAnswer) {
  const DeadPort silent(DeadPort::kSilent);
  const auto client =
      MakeCurlHttpClient(engine().main_thread(), engine().Service<Worker>().mailbox(), {.connect_timeout = 20ms});
  const HttpResponse response = AwaitThreads(client->Send({.url = "https://" + silent.host()}));
  EXPECT_THAT(ToLowerAscii(response.error), HasSubstr("time"));
}

TEST_F(RealHttp, ShutdownNeitherWaitsForRequestsNorResumesTheirTasks) {
  const DeadPort silent(DeadPort::kSilent);
  bool resumed = false;
  const auto wait_for = [](Task<HttpResponse> request, bool* flag) -> Task<> {
    co_await request;
    *flag = true;
  };
  for (const std::string& url : {secure.Url("/never"), secure.Url("/stall"), "https://" + silent.host()}) {
    wait_for(Start(url), &resumed).Forget();
  }
  SpinUntil([&] { return requests == 2; });
  for (int i = 0; i < 10; ++i) wait_for(Start(plain.Url("/")), &resumed).Forget();
  Shutdown();
  EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace storyshell
