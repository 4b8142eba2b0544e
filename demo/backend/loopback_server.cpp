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
// The one protocol spoken here, in ALPN's wire form.
constexpr std::string_view kSpoken = "\x08http/1.1";

void Notify(const auto& handler, const auto&... arguments) {
  if (handler) LogExceptions([&] { handler(arguments...); });
}

ServerRequest ToServerRequest(ParsedRequest parsed) {
  ServerRequest request{.method = parsed.method_string(),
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
  Listener(ServerHandlers handlers, const std::optional<Certificate>& certificate)
      : handlers_(std::move(handlers)), tls_(TlsContextFor(certificate)) {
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
    const auto* spoken = reinterpret_cast<const unsigned char*>(kSpoken.data());
    return SSL_select_next_proto(const_cast<unsigned char**>(chosen), chosen_size, spoken, kSpoken.size(), offered,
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

      ServerReply reply = ReplyTo(ToServerRequest(parser.release()), handlers_);
      if (reply.delay > Duration::zero()) co_await Pause(reply.delay);
      if (reply.fault == Fault::kDrop) co_return;
      co_await Write(&stream, &reply);
      // A stall is the wait for a next request, which a client that lacks half of its reply never sends.
      if (reply.fault == Fault::kCutShort || reply.fault == Fault::kCutHead) co_return;
      if (reply.unframed) co_return co_await EndCleanly(&stream);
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
  std::uint16_t port_ = 0;
  std::atomic<int> connections_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> protocols_offered_;  // under the lock
  IoThread thread_;                             // last, so that it stops before the rest goes
};

LoopbackServer::LoopbackServer(ServerHandlers handlers, const std::optional<Certificate>& certificate)
    : listener_(std::make_unique<Listener>(std::move(handlers), certificate)) {}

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
