#include "demo/backend/loopback_server.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "demo/backend/http2_session.h"
#include "platform/log/log.h"
#include "platform/network/io_thread.h"
#include "platform/text/text.h"

namespace storyshell::demo {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;
using Fault = ServerReply::Fault;
using ParsedRequest = http::request<http::string_body>;

constexpr std::string_view kAddress = "127.0.0.1";
constexpr std::size_t kLongestRequest = std::size_t{64} << 20;
constexpr std::size_t kReadSize = std::size_t{16} << 10;
// What the server chooses by ALPN, in its wire form and in order of preference.
constexpr std::string_view kHttp1Only = "\x08http/1.1";
constexpr std::string_view kHttp2First = "\x02h2\x08http/1.1";
constexpr std::string_view kHttp2 = "h2";
constexpr auto kReleaseCheck = std::chrono::milliseconds(1);

void Notify(const auto& handler, const auto&... arguments) {
  if (handler) LogExceptions([&] { handler(arguments...); });
}

ServerRequest ToServerRequest(ParsedRequest parsed) {
  ServerRequest request{.protocol = "HTTP/1.1",
                        .method = parsed.method_string(),
                        .target = parsed.target(),
                        .content_type = parsed[http::field::content_type],
                        .body = std::move(parsed.body())};
  for (const auto& field : parsed) request.headers.emplace(ToLowerAscii(field.name_string()), field.value());
  return request;
}

ServerReply ReplyTo(const ServerRequest& request, const ServerHandlers& handlers) {
  try {
    return handlers.on_request ? handlers.on_request(request) : ServerReply{.status = 404};
  } catch (...) {
    return {.status = 500, .body = MessageOf(std::current_exception())};
  }
}

std::string HeadOf(const ServerReply& reply) {
  const std::string_view reason = http::obsolete_reason(http::int_to_status(reply.status));
  std::string head = Concat("HTTP/1.1 ", reply.status, ' ', reason, "\r\n");
  for (const auto& [name, value] : reply.headers) head += Concat(name, ": ", value, "\r\n");
  return head + (reply.unframed ? "\r\n" : Concat("Content-Length: ", reply.body.size(), "\r\n\r\n"));
}

awaitable<void> Pause(Duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(use_awaitable);
}

// What a reply waits for before it goes out.
awaitable<void> Await(const ServerReply* reply) {
  if (reply->delay > Duration::zero()) co_await Pause(reply->delay);
  while (reply->release.valid() && reply->release.wait_for(Duration::zero()) != std::future_status::ready) {
    co_await Pause(kReleaseCheck);
  }
}

// As much of the reply as its fault lets through.
template <class Stream>
awaitable<void> Write(Stream* stream, const ServerReply* reply) {
  std::string head = HeadOf(*reply);
  std::string_view body = reply->body;
  if (reply->fault != Fault::kNone) body = body.substr(0, body.size() / 2);
  if (reply->fault == Fault::kCutHead) {
    head.resize(head.find("Content-Length"));
    body = {};
  }
  const std::size_t at_once = reply->drip > Duration::zero() ? 0 : body.size();
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(head), asio::buffer(body, at_once)};
  co_await asio::async_write(*stream, pieces, use_awaitable);
  for (const char& byte : body.substr(at_once)) {
    co_await Pause(reply->drip);
    co_await asio::async_write(*stream, asio::buffer(&byte, 1), use_awaitable);
  }
}

enum class Control { kPing, kClose, kDrop };
using Outgoing = std::variant<WebSocketMessage, Control>;

// One WebSocket connection. Server thread only; its pending operations own it.
template <class Stream>
class Channel : public std::enable_shared_from_this<Channel<Stream>> {
 public:
  explicit Channel(Stream stream) : socket_(std::move(stream)) {}

  awaitable<void> Serve(ParsedRequest upgrade, Peer peer, const ServerHandlers* handlers) {
    co_await socket_.async_accept(upgrade, use_awaitable);
    socket_.control_callback([peer, handlers](websocket::frame_type type, beast::string_view /*payload*/) {
      if (type == websocket::frame_type::pong) Notify(handlers->on_pong, peer);
    });
    Notify(handlers->on_open, peer);
    try {
      for (beast::flat_buffer buffer;; buffer.clear()) {
        co_await socket_.async_read(buffer, use_awaitable);
        Notify(handlers->on_message, peer,
               WebSocketMessage{socket_.got_text(), beast::buffers_to_string(buffer.data())});
      }
    } catch (const boost::system::system_error&) {
      Notify(handlers->on_close, peer);
    }
  }

  void Enqueue(Outgoing item, Duration delay) {
    if (delay > Duration::zero()) return Spawn(EnqueueLater(std::move(item), delay));
    outbox_.push_back(std::move(item));
    if (outbox_.size() == 1) Spawn(EmptyOutbox());
  }

 private:
  void Spawn(awaitable<void> work) {
    asio::co_spawn(socket_.get_executor(), std::move(work),
                   [self = this->shared_from_this()](const auto& /*error*/) {});
  }

  awaitable<void> EnqueueLater(Outgoing item, Duration delay) {
    co_await Pause(delay);
    Enqueue(std::move(item), Duration::zero());
  }

  // An item that fails stays in front, so nothing more is written.
  awaitable<void> EmptyOutbox() {
    for (; !outbox_.empty(); outbox_.pop_front()) {
      if (const auto* message = std::get_if<WebSocketMessage>(&outbox_.front())) {
        socket_.text(message->is_text);
        co_await socket_.async_write(asio::buffer(message->data), use_awaitable);
      } else if (const Control control = std::get<Control>(outbox_.front()); control == Control::kPing) {
        co_await socket_.async_ping({}, use_awaitable);
      } else if (control == Control::kClose) {
        co_await socket_.async_close(websocket::close_code::normal, use_awaitable);
      } else {
        beast::get_lowest_layer(socket_).close();
      }
    }
  }

  websocket::stream<Stream, /*deflateSupported=*/false> socket_;
  std::deque<Outgoing> outbox_;
};

template <class Stream>
class ChannelPeer : public WebSocketPeer {
 public:
  ChannelPeer(std::string target, std::weak_ptr<Channel<Stream>> channel, std::shared_ptr<IoThread::Mailbox> mailbox)
      : target_(std::move(target)), channel_(std::move(channel)), mailbox_(std::move(mailbox)) {}

  const std::string& target() const override { return target_; }
  void Send(WebSocketMessage message, Duration delay) override { Post(std::move(message), delay); }
  void Ping() override { Post(Control::kPing); }
  void Close() override { Post(Control::kClose); }
  void Drop() override { Post(Control::kDrop); }

 private:
  void Post(Outgoing item, Duration delay = {}) {
    mailbox_->Post([weak = channel_, item = std::move(item), delay]() mutable {
      if (const auto channel = weak.lock()) channel->Enqueue(std::move(item), delay);
    });
  }

  const std::string target_;
  const std::weak_ptr<Channel<Stream>> channel_;
  const std::shared_ptr<IoThread::Mailbox> mailbox_;
};

// One HTTP/2 connection. Server thread only; its pending operations own it.
class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
 public:
  using Stream = asio::ssl::stream<tcp::socket>;
  using StreamId = Http2Session::StreamId;

  Http2Connection(Stream stream, const ServerHandlers* handlers) : stream_(std::move(stream)), handlers_(handlers) {}

  // Until the client goes or breaks the protocol, or the network fails.
  awaitable<void> Serve() {
    Flush();
    std::array<char, kReadSize> buffer{};
    for (bool open = true; open;) {
      boost::system::error_code error;
      const std::size_t size =
          co_await stream_.async_read_some(asio::buffer(buffer), asio::redirect_error(use_awaitable, error));
      receiving_ = true;
      open = !error && session_.Receive({buffer.data(), size});
      receiving_ = false;
      Flush();
    }
    ended_ = true;
  }

 private:
  void OnRequest(StreamId stream, const ServerRequest& request) { Spawn(Answer(stream, ReplyTo(request, *handlers_))); }

  awaitable<void> Answer(StreamId stream, ServerReply reply) {
    co_await Await(&reply);
    if (ended_ || !session_.Open(stream)) co_return;
    if (reply.last_on_connection) session_.GoAway(stream);
    if (reply.fault == Fault::kDrop || reply.fault == Fault::kCutHead) {
      session_.Reset(stream);
      co_return Flush();
    }
    std::string_view body = reply.body;
    if (reply.fault != Fault::kNone) body = body.substr(0, body.size() / 2);
    const auto length = reply.unframed ? std::nullopt : std::optional(reply.body.size());
    session_.Respond(stream, reply.status, reply.headers, length);
    const bool ends = reply.fault != Fault::kStall;
    const bool reset = reply.fault == Fault::kCutShort;
    if (reply.drip > Duration::zero() && !body.empty()) {
      Flush();
      for (std::size_t at = 0; at < body.size(); ++at) {
        co_await Pause(reply.drip);
        if (ended_) co_return;
        session_.Send(stream, body.substr(at, 1), ends && at + 1 == body.size(), reset);
        Flush();
      }
    } else {
      session_.Send(stream, body, ends, reset);
      Flush();
    }
  }

  void Spawn(awaitable<void> work) {
    asio::co_spawn(stream_.get_executor(), std::move(work), [self = shared_from_this()](const auto& /*error*/) {});
  }

  // One write at a time; what the session has to send meanwhile goes with the next. Never from inside Receive, whose
  // callbacks may answer at once.
  void Flush() {
    if (writing_ || receiving_ || ended_) return;
    std::optional<std::string> outgoing = session_.TakeOutgoing();
    if (!outgoing) {
      ended_ = true;
      return beast::get_lowest_layer(stream_).close();
    }
    outgoing_ = std::move(*outgoing);
    if (outgoing_.empty()) return;
    writing_ = true;
    asio::async_write(stream_, asio::buffer(outgoing_),
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t /*size*/) {
                        self->writing_ = false;
                        if (error) {
                          self->ended_ = true;
                        } else {
                          self->Flush();
                        }
                      });
  }

  Stream stream_;
  const ServerHandlers* handlers_;
  Http2Session session_{{
      .answers_first = handlers_->answers_first,
      .on_request = [this](StreamId stream, const ServerRequest& request) { OnRequest(stream, request); },
  }};
  std::string outgoing_;  // being written
  bool writing_ = false;
  bool receiving_ = false;
  bool ended_ = false;
};

std::optional<asio::ssl::context> TlsContextFor(const std::optional<Certificate>& certificate) {
  if (!certificate) return std::nullopt;
  asio::ssl::context context(asio::ssl::context::tls_server);
  context.use_certificate(asio::buffer(certificate->pem()), asio::ssl::context::pem);
  context.use_private_key(asio::buffer(certificate->private_key_pem()), asio::ssl::context::pem);
  // The cheapest key exchange: one thread does every handshake, and P-384 would take it 5 ms each.
  SSL_CTX_set1_groups_list(context.native_handle(), "X25519:P-256");
  return context;
}

// Set on a connection once its offer of protocols is recorded.
int OfferRecordedIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

// A connection is one coroutine, and any network error simply ends it.
class LoopbackServer::Listener {
 public:
  Listener(ServerHandlers handlers, const std::optional<Certificate>& certificate, Speaks speaks)
      : handlers_(std::move(handlers)),
        tls_(TlsContextFor(certificate)),
        spoken_(speaks == Speaks::kHttp2 ? kHttp2First : kHttp1Only) {
    if (tls_) SSL_CTX_set_alpn_select_cb(tls_->native_handle(), &Listener::ChooseProtocol, this);
    tcp::acceptor acceptor(thread_.context(), {asio::ip::make_address(kAddress), 0}, /*reuse_addr=*/false);
    port_ = acceptor.local_endpoint().port();
    asio::co_spawn(thread_.context(), Accept(std::move(acceptor)), [](const std::exception_ptr& error) {
      EngineLog::Error("the loopback server stopped listening: ", MessageOf(error));
    });
  }

  bool secure() const { return tls_.has_value(); }
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }
  std::vector<std::string> protocols_offered() const {
    const std::scoped_lock lock(mutex_);
    return protocols_offered_;
  }

 private:
  // OpenSSL has checked that `offered` is a well-formed list of names, each after its length. It may ask more than once
  // in one handshake: the offer is recorded the first time.
  static int ChooseProtocol(SSL* tls, const unsigned char** chosen, unsigned char* chosen_size,
                            const unsigned char* offered, unsigned int offered_size, void* listener) {
    if (!SSL_get_ex_data(tls, OfferRecordedIndex())) {
      std::string names;
      for (const unsigned char* name = offered; name < offered + offered_size; name += 1 + *name) {
        names += Concat(names.empty() ? "" : ",", std::string_view(reinterpret_cast<const char*>(name + 1), *name));
      }
      auto& self = *static_cast<Listener*>(listener);
      SSL_set_ex_data(tls, OfferRecordedIndex(), &self);
      const std::scoped_lock lock(self.mutex_);
      self.protocols_offered_.push_back(std::move(names));
    }
    const std::string_view spoken_list = static_cast<Listener*>(listener)->spoken_;
    const auto* spoken = reinterpret_cast<const unsigned char*>(spoken_list.data());
    return SSL_select_next_proto(const_cast<unsigned char**>(chosen), chosen_size, spoken,
                                 static_cast<unsigned>(spoken_list.size()), offered,
                                 offered_size) == OPENSSL_NPN_NEGOTIATED
               ? SSL_TLSEXT_ERR_OK
               : SSL_TLSEXT_ERR_NOACK;
  }

  awaitable<void> Accept(tcp::acceptor acceptor) {
    while (true) {
      tcp::socket socket = co_await acceptor.async_accept(use_awaitable);
      ++connections_;
      asio::co_spawn(thread_.context(), Greet(std::move(socket)), asio::detached);
    }
  }

  awaitable<void> Greet(tcp::socket socket) {
    socket.set_option(tcp::no_delay(true));
    if (!tls_) co_return co_await Serve(std::move(socket));
    asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls_);
    co_await stream.async_handshake(asio::ssl::stream_base::server, use_awaitable);
    const unsigned char* chosen = nullptr;
    unsigned int chosen_size = 0;
    SSL_get0_alpn_selected(stream.native_handle(), &chosen, &chosen_size);
    if (std::string_view(reinterpret_cast<const char*>(chosen), chosen_size) == kHttp2) {
      co_return co_await std::make_shared<Http2Connection>(std::move(stream), &handlers_)->Serve();
    }
    co_await Serve(std::move(stream));
  }

  template <class Stream>
  awaitable<void> Serve(Stream stream) {
    beast::flat_buffer buffer;
    buffer.reserve(kReadSize);
    for (bool keep_alive = true; keep_alive;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kLongestRequest);
      co_await http::async_read(stream, buffer, parser, use_awaitable);
      if (websocket::is_upgrade(parser.get()) && (handlers_.on_open || handlers_.on_message)) {
        co_return co_await Upgrade(std::move(stream), parser.release());
      }
      keep_alive = parser.keep_alive();

      const ServerReply reply = ReplyTo(ToServerRequest(parser.release()), handlers_);
      co_await Await(&reply);
      if (reply.fault == Fault::kDrop) co_return;
      co_await Write(&stream, &reply);
      // A stall is the wait for a next request, which a client that lacks half of its reply never sends.
      if (reply.fault == Fault::kCutShort || reply.fault == Fault::kCutHead) co_return;
      if (reply.unframed || reply.last_on_connection) co_return co_await EndCleanly(&stream);
    }
  }

  static awaitable<void> EndCleanly(tcp::socket* /*plain*/) { co_return; }
  static awaitable<void> EndCleanly(asio::ssl::stream<tcp::socket>* stream) {
    boost::system::error_code ended_first;  // by a client that sends no close_notify of its own
    co_await stream->async_shutdown(asio::redirect_error(use_awaitable, ended_first));
  }

  template <class Stream>
  awaitable<void> Upgrade(Stream stream, ParsedRequest request) {
    const auto channel = std::make_shared<Channel<Stream>>(std::move(stream));
    const Peer peer = std::make_shared<ChannelPeer<Stream>>(request.target(), channel, thread_.mailbox());
    co_await channel->Serve(std::move(request), peer, &handlers_);
  }

  const ServerHandlers handlers_;
  std::optional<asio::ssl::context> tls_;
  const std::string_view spoken_;
  std::uint16_t port_ = 0;
  std::atomic<int> connections_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> protocols_offered_;  // under the lock
  IoThread thread_;                             // last, so that it stops before the rest goes
};

LoopbackServer::LoopbackServer(ServerHandlers handlers, const std::optional<Certificate>& certificate, Speaks speaks)
    : listener_(std::make_unique<Listener>(std::move(handlers), certificate, speaks)) {}

LoopbackServer::~LoopbackServer() = default;

std::uint16_t LoopbackServer::port() const { return listener_->port(); }

std::string LoopbackServer::host() const { return Concat(kAddress, ':', port()); }

std::string LoopbackServer::Url(std::string_view target) const {
  return Concat(listener_->secure() ? "https://" : "http://", host(), target);
}

std::string LoopbackServer::WebSocketUrl(std::string_view target) const {
  return Concat(listener_->secure() ? "wss://" : "ws://", host(), target);
}

int LoopbackServer::connections() const { return listener_->connections(); }

std::vector<std::string> LoopbackServer::protocols_offered() const { return listener_->protocols_offered(); }

}  // namespace storyshell::demo
