#include "platform/websocket/beast_websocket_connector.h"

#include <deque>
#include <list>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/log/log.h"
#include "platform/network/io_thread.h"
#include "platform/network/peer_name.h"
#include "platform/network/trust_store.h"
#include "platform/text/concat.h"
#include "platform/websocket/queued_websocket.h"
#include "platform/websocket/websocket_address.h"

namespace storyshell {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;
using boost::system::error_code;
using Endpoints = std::deque<tcp::endpoint>;
using TlsStream = asio::ssl::stream<tcp::socket&>;
template <class Layer>
using Framed = websocket::stream<Layer, /*deflateSupported=*/false>;

constexpr Duration kLinger = std::chrono::milliseconds(100);
constexpr Duration kHeadStart = std::chrono::milliseconds(250);  // of one address over the next
constexpr std::uint16_t kNoCodeGiven = 1005;

// What the connections of one connector share.
struct Common {
  const Duration timeout;
  const AddressLookUp look_up;
  TrustStore trust;          // network thread only
  IoThread thread{kLinger};  // last, so that it stops before the rest goes
};

// Boost's own text would also give the place in its source.
std::string Describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& error) {
    return error.code().message();
  } catch (const std::exception& error) {
    return error.what();
  }
}

awaitable<void> ShakeHands(TlsStream* stream, std::string host) {
  SSL* tls = stream->native_handle();
  const std::string name = CertifiedForm(host);
  error_code not_numeric;
  asio::ip::make_address(name, not_numeric);
  // The server name indication, which is for names only, and names them without a final dot.
  if (not_numeric && !SSL_set_tlsext_host_name(tls, name.c_str())) {
    throw std::invalid_argument("TLS cannot take this host name");
  }
  try {
    co_await stream->async_handshake(TlsStream::client, use_awaitable);
  } catch (const boost::system::system_error&) {
    const long verdict = SSL_get_verify_result(tls);
    if (verdict == X509_V_OK) throw;
    throw std::runtime_error(Concat("certificate refused: ", X509_verify_cert_error_string(verdict)));
  }
  // Before the first byte of the request.
  RequireNamed(SSL_get0_peer_certificate(tls), host);
}

// The network thread's half of one connection. Its pending operations own it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Common& common, QueuedWebSocket::Reporter reporter) : common_(common), reporter_(std::move(reporter)) {}

  void Start(const std::string& url) {
    try {
      address_ = WebSocketAddress::Parse(url);
      SetDeadline("timed out while connecting");
      LookUpHost();
    } catch (const std::exception& error) {
      End(error.what());
    }
  }

  void Send(WebSocketMessage message) {
    outbox_.push_back(std::move(message));
    writer_alarm_.cancel();
  }

  void Close() {
    if (phase_ != Phase::kOpen) return End("closed while connecting");
    close_wanted_ = true;
    writer_alarm_.cancel();
    SetDeadline("timed out while closing");
  }

  void Resume() {
    paused_ = false;
    reader_alarm_.cancel();
  }

  // An action for any thread to post, which reaches the connection only if that is still there.
  template <class... Arguments>
  static std::function<void()> Call(std::weak_ptr<Connection> connection, auto method, Arguments... arguments) {
    return [connection = std::move(connection), method, ... arguments = std::move(arguments)]() mutable {
      if (const auto self = connection.lock()) std::invoke(method, *self, std::move(arguments)...);
    };
  }

 private:
  enum class Phase { kConnecting, kOpen, kEnded };

  // A lookup cannot be interrupted, so it gets a thread that nobody waits for. Shutdown would wait for Asio's own.
  void LookUpHost() {
    std::thread([self = weak_from_this(), address = address_, look_up = common_.look_up,
                 mailbox = common_.thread.mailbox()] {
      try {
        const auto port = static_cast<std::uint16_t>(ParseInt32(address.port));
        Endpoints endpoints;
        for (const std::string& ip : look_up(address.host)) endpoints.emplace_back(asio::ip::make_address(ip), port);
        mailbox->Post(Call(self, &Connection::Dial, std::move(endpoints)));
      } catch (const std::exception&) {
        mailbox->Post(Call(self, &Connection::End, Describe(std::current_exception())));
      }
    }).detach();
  }

  void Dial(Endpoints endpoints) {
    if (phase_ != Phase::kConnecting) return;
    untried_ = std::move(endpoints);
    DialNext();
  }

  // The earlier attempts go on, and the first to connect wins.
  void DialNext() {
    if (untried_.empty()) return;
    const auto attempt = attempts_.emplace(attempts_.end(), common_.thread.context());
    attempt->async_connect(untried_.front(), std::bind_front(&Connection::OnDialled, shared_from_this(), attempt));
    untried_.pop_front();
    head_start_.expires_after(kHeadStart);
    head_start_.async_wait([self = shared_from_this()](error_code cancelled) {
      if (!cancelled) self->DialNext();
    });
  }

  void OnDialled(std::list<tcp::socket>::iterator attempt, error_code error) {
    if (attempts_.empty()) return;  // dialling has stopped, and `attempt` is gone
    if (error) {
      attempts_.erase(attempt);
      return attempts_.empty() && untried_.empty() ? End(error.message()) : DialNext();
    }
    socket_ = std::move(*attempt);
    StopDialling();
    Spawn(Greet());
  }

  void StopDialling() {
    untried_.clear();
    attempts_.clear();
    head_start_.cancel();
  }

  awaitable<void> Greet() {
    socket_.set_option(tcp::no_delay(true));
    socket_.set_option(tcp::socket::keep_alive(true));
    if (!address_.secure) co_return co_await Converse(std::make_shared<Framed<tcp::socket&>>(socket_));

    asio::ssl::context context(asio::ssl::context::tls_client);
    common_.trust.Secure(context.native_handle());
    const auto stream = std::make_shared<Framed<TlsStream>>(socket_, context);
    co_await ShakeHands(&stream->next_layer(), address_.host);
    co_await Converse(stream);
  }

  template <class Layer>
  awaitable<void> Converse(std::shared_ptr<Framed<Layer>> stream) {
    stream->auto_fragment(false);
    // The read buffer sets the limit. At its own, Beast would go on reading until the peer chose to stop.
    stream->read_message_max(0);
    co_await stream->async_handshake(address_.authority, address_.target, use_awaitable);
    if (phase_ == Phase::kEnded) co_return;
    phase_ = Phase::kOpen;
    deadline_.cancel();
    reporter_.Opened();
    Spawn(Write(stream));
    co_await Read(stream);
  }

  template <class Layer>
  awaitable<void> Read(std::shared_ptr<Framed<Layer>> stream) {
    stream->control_callback([this, &reason = stream->reason()](websocket::frame_type type, auto /*payload*/) {
      if (type != websocket::frame_type::close) return;
      NoteClose(reason);
      SetDeadline("timed out while closing");
    });
    while (phase_ == Phase::kOpen) {
      std::string data;
      auto buffer = asio::dynamic_buffer(data, kLongestWebSocketMessage);
      error_code error;
      co_await stream->async_read(buffer, asio::redirect_error(use_awaitable, error));
      // Our own closing handshake takes the reading over, and the writer sees it to its end.
      if (error == asio::error::operation_aborted && close_wanted_) co_return;
      if (error == websocket::error::buffer_overflow) {
        // Besides the error event: the shell's own limit is told in every environment.
        EngineLog::Warning("the WebSocket connection to ", address_.authority, " ends: a message is longer than ",
                           kLongestWebSocketMessage >> 20, " MiB");
        End("a message is too long");
      } else if (error) {
        End(error.message());
      }
      if (phase_ == Phase::kOpen && !reporter_.Received({stream->got_text(), std::move(data)})) co_await Paused();
    }
  }

  // Until the main thread has taken enough of what was read, or the connection ends. What the peer sends meanwhile
  // waits in the network's buffers, and then at the peer.
  awaitable<void> Paused() {
    paused_ = true;
    error_code woken;
    while (paused_ && phase_ == Phase::kOpen) {
      co_await reader_alarm_.async_wait(asio::redirect_error(use_awaitable, woken));
    }
  }

  template <class Layer>
  awaitable<void> Write(std::shared_ptr<Framed<Layer>> stream) {
    error_code error;
    while (phase_ == Phase::kOpen) {
      if (!outbox_.empty()) {
        stream->text(outbox_.front().is_text);
        co_await stream->async_write(asio::buffer(outbox_.front().data), use_awaitable);
        outbox_.pop_front();
      } else if (close_wanted_) {
        co_await stream->async_close(websocket::close_code::normal, asio::redirect_error(use_awaitable, error));
        if (!error || stream->reason()) NoteClose(stream->reason());
        End(error.message());
      } else {
        co_await writer_alarm_.async_wait(asio::redirect_error(use_awaitable, error));
      }
    }
  }

  // Whatever `work` throws ends the connection.
  void Spawn(awaitable<void> work) {
    asio::co_spawn(socket_.get_executor(), std::move(work),
                   [self = shared_from_this()](const std::exception_ptr& failure) {
                     if (failure) self->End(Describe(failure));
                   });
  }

  void SetDeadline(const char* error) {
    if (phase_ == Phase::kEnded) return;
    deadline_.expires_after(common_.timeout);
    deadline_.async_wait([self = shared_from_this(), error](error_code cancelled) {
      if (!cancelled) self->End(error);
    });
  }

  void NoteClose(const websocket::close_reason& reason) { close_code_ = reason ? reason.code : kNoCodeGiven; }

  // Only the first call counts. Once the peer has sent its close frame, however the socket ends is no failure, and
  // `error` goes unused.
  void End(std::string error) {
    if (std::exchange(phase_, Phase::kEnded) == Phase::kEnded) return;
    StopDialling();
    error_code already_broken;
    socket_.close(already_broken);  // NOLINT(bugprone-unused-return-value): the same error again
    deadline_.cancel();
    writer_alarm_.cancel();
    reader_alarm_.cancel();
    close_code_ ? reporter_.Closed(*close_code_) : reporter_.Failed(std::move(error));
  }

  Common& common_;
  const QueuedWebSocket::Reporter reporter_;
  WebSocketAddress address_;
  Phase phase_ = Phase::kConnecting;
  Endpoints untried_;
  std::list<tcp::socket> attempts_;
  asio::steady_timer head_start_{common_.thread.context()};
  tcp::socket socket_{common_.thread.context()};
  asio::steady_timer deadline_{common_.thread.context()};
  // Never expire: cancelling one wakes the writer, or the reader.
  asio::steady_timer writer_alarm_{common_.thread.context(), asio::steady_timer::time_point::max()};
  asio::steady_timer reader_alarm_{common_.thread.context(), asio::steady_timer::time_point::max()};
  std::deque<WebSocketMessage> outbox_;
  bool close_wanted_ = false;
  bool paused_ = false;                      // the reader, until the main thread has taken enough
  std::optional<std::uint16_t> close_code_;  // the peer's
};

class BeastWebSocketConnector final : public WebSocketConnector {
 public:
  BeastWebSocketConnector(MainThreadQueue& main_thread, const NetworkOptions& options, AddressLookUp look_up)
      : main_thread_(main_thread), common_{options.connect_timeout, std::move(look_up), TrustStore(options.ca_file)} {}

  std::unique_ptr<WebSocket> Connect(const std::string& address, WebSocketEvents events) override {
    return std::make_unique<QueuedWebSocket>(main_thread_, std::move(events), [&](QueuedWebSocket::Reporter reporter) {
      return Start(address, std::move(reporter));
    });
  }

 private:
  QueuedWebSocket::Wire Start(const std::string& address, QueuedWebSocket::Reporter reporter) {
    auto connection = std::make_shared<Connection>(common_, std::move(reporter));
    const std::weak_ptr weak = connection;
    const auto& mailbox = common_.thread.mailbox();
    mailbox->Post([connection = std::move(connection), address] { connection->Start(address); });
    return {.send =
                [mailbox, weak](WebSocketMessage message) {
                  mailbox->Post(Connection::Call(weak, &Connection::Send, std::move(message)));
                },
            .close = [mailbox, weak] { mailbox->Post(Connection::Call(weak, &Connection::Close)); },
            .resume = [mailbox, weak] { mailbox->Post(Connection::Call(weak, &Connection::Resume)); }};
  }

  MainThreadQueue& main_thread_;
  Common common_;
};

}  // namespace

std::vector<std::string> LookUpAddresses(const std::string& host) {
  asio::io_context context;
  std::vector<std::string> addresses;
  for (const auto& entry : tcp::resolver(context).resolve(host, "")) {
    addresses.push_back(entry.endpoint().address().to_string());
  }
  return addresses;
}

std::unique_ptr<WebSocketConnector> MakeBeastWebSocketConnector(MainThreadQueue& main_thread,
                                                                const NetworkOptions& options, AddressLookUp look_up) {
  return std::make_unique<BeastWebSocketConnector>(main_thread, options, std::move(look_up));
}

}  // namespace storyshell
