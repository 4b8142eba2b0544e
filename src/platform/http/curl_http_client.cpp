#include "platform/http/curl_http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <linux/sockios.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/http/url.h"
#include "platform/log/burst.h"
#include "platform/log/log.h"
#include "platform/network/peer_name.h"
#include "platform/network/trust_store.h"

namespace storyshell {
namespace {

using Verdict = HttpResponse::Verdict;
using SteadyClock = std::chrono::steady_clock;

constexpr long kMostRedirects = 10;
constexpr long kMostIdleConnections = 64;
// The flow-control window that an HTTP/2 stream starts with, unless the server says otherwise.
constexpr std::size_t kFirstWindow = 65'535;
constexpr long kFirstFinalStatus = 200;
constexpr long kFirstErrorStatus = 400;
constexpr long kNoContent = 204;
constexpr long kNotModified = 304;
constexpr Duration kLongestSleep = std::chrono::minutes(1);

template <class T, auto kFree>
using Owned = std::unique_ptr<T, decltype([](T* object) { kFree(object); })>;

template <class T>
T* Allocated(T* object) {
  if (!object) throw std::bad_alloc();
  return object;
}

Duration SinceStart(SteadyClock::time_point moment) {
  return std::chrono::duration_cast<Duration>(moment.time_since_epoch());
}

// At least 1, since to libcurl 0 means "never".
long TimeoutMs(Duration timeout) {
  return std::max<long>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count(), 1);
}

// The environment's list, and the loopback addresses, which no proxy can reach.
std::string HostsWithoutProxy() {
  const char* listed = std::getenv("no_proxy");
  if (!listed || !*listed) listed = std::getenv("NO_PROXY");
  const std::string hosts = listed ? listed : "";
  return hosts == "*" ? hosts : "localhost,127.0.0.1,::1," + hosts;
}

// Whether the server of a TLS connection has said that it is done, with close_notify. libcurl takes the end of the
// connection for the end of a reply without a length either way. Network thread only.
using CloseNotified = std::shared_ptr<bool>;

int CloseNotifiedIndex() {
  static const int index =
      SSL_get_ex_new_index(0, nullptr, nullptr, nullptr,
                           [](void* /*tls*/, void* flag, CRYPTO_EX_DATA* /*data*/, int /*index*/, long /*argl*/,
                              void* /*argp*/) { delete static_cast<CloseNotified*>(flag); });
  return index;
}

// The connection's own, once somebody asks.
CloseNotified CloseNotifiedOf(SSL* tls) {
  if (const auto* flag = static_cast<CloseNotified*>(SSL_get_ex_data(tls, CloseNotifiedIndex()))) return *flag;
  auto flag = std::make_unique<CloseNotified>(std::make_shared<bool>(false));
  if (!SSL_set_ex_data(tls, CloseNotifiedIndex(), flag.get())) throw std::bad_alloc();
  return *flag.release();
}

void OnTlsEvent(const SSL* tls, int where, int alert) {
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (alert & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  if (const auto* flag = static_cast<CloseNotified*>(SSL_get_ex_data(tls, CloseNotifiedIndex()))) **flag = true;
}

// Both ends of a connection, as libcurl names them.
struct Ends {
  std::string peer_ip;
  int peer_port = 0;
  int local_port = 0;

  auto operator<=>(const Ends&) const = default;
};

std::optional<Ends> EndsOf(curl_socket_t socket) {
  sockaddr_storage peer{};
  sockaddr_storage local{};
  socklen_t size = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::nullopt;
  size = sizeof local;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) return std::nullopt;
  std::array<char, INET6_ADDRSTRLEN> ip{};
  const auto port = [](const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(address).sin_port);
  };
  const void* peer_address = peer.ss_family == AF_INET6
                                 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr)
                                 : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
  if (!inet_ntop(peer.ss_family, peer_address, ip.data(), ip.size())) return std::nullopt;
  return Ends{ip.data(), port(peer), port(local)};
}

// What the transfers of one client share. Network thread only.
struct Common {
  explicit Common(const NetworkOptions& options)
      : connect_timeout(options.connect_timeout), silence_limit(options.silence_limit), trust(options.ca_file) {
    curl_share_setopt(tls_sessions.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  const Duration connect_timeout;
  const Duration silence_limit;
  const std::string hosts_without_proxy = HostsWithoutProxy();
  TrustStore trust;
  // Those of the connections, so that one that must take no further exchange can be closed once it is idle.
  std::set<curl_socket_t> sockets;
  // When each connection last showed life, for any exchange on it: a byte of a reply, or of a body that the server
  // took.
  std::map<Ends, SteadyClock::time_point> heard;
  // Connections that take no new exchange, with the origin that each serves: one on which an exchange fell silent while
  // nothing else was heard, and one that the server ended before it replied. Each is closed as soon as no exchange
  // uses it; until then a new exchange to its origin opens a connection of its own. libcurl would keep an HTTP/2
  // connection, however dead, for as long as any transfer uses it, and give it every new one.
  std::map<Ends, Origin> shunned;
  // The client's own limits end an exchange whatever the caller makes of its failure, so each is told in every
  // environment, once a burst.
  BurstWarning limit_reached;
  // With these, a further connection to a host skips the certificate exchange.
  const Owned<CURLSH, curl_share_cleanup> tls_sessions{Allocated(curl_share_init())};

  std::optional<curl_socket_t> SocketOf(const Ends& ends) const {
    const auto found = std::ranges::find_if(sockets, [&ends](curl_socket_t socket) { return EndsOf(socket) == ends; });
    return found == sockets.end() ? std::nullopt : std::optional(*found);
  }

  // Nothing for a malformed URL, which libcurl refuses with its own error.
  static std::optional<Origin> OriginOf(const std::string& url) {
    try {
      return Origin::Of(url);
    } catch (const std::invalid_argument&) {
      return std::nullopt;
    }
  }

  void Shun(const Ends& ends, const std::string& url) {
    const std::optional<Origin> origin = OriginOf(url);
    if (origin && SocketOf(ends)) shunned.insert_or_assign(ends, *origin);
  }

  bool Shuns(const std::string& url) const {
    if (shunned.empty()) return false;
    const std::optional<Origin> origin = OriginOf(url);
    return origin && std::ranges::any_of(shunned, [&origin](const auto& entry) { return entry.second == *origin; });
  }

  // Shuts each shunned connection that no exchange uses, so that libcurl finds it dead and closes it: nothing shares
  // it.
  void CloseIdleShunned(const std::function<bool(const Ends&)>& in_use) {
    std::erase_if(shunned, [&](const auto& entry) {
      if (in_use(entry.first)) return false;
      if (const auto socket = SocketOf(entry.first)) shutdown(*socket, SHUT_RDWR);
      return true;
    });
  }

  static int OnSocketClosing(void* common, curl_socket_t socket) {
    auto& self = *static_cast<Common*>(common);
    // What is older than the limit counts as never heard, also for a connection whose ends can no longer be told.
    if (const auto ends = EndsOf(socket)) {
      self.heard.erase(*ends);
      self.shunned.erase(*ends);
    }
    const SteadyClock::time_point now = SteadyClock::now();
    std::erase_if(self.heard, [&](const auto& entry) { return now - entry.second >= self.silence_limit; });
    self.sockets.erase(socket);
    return close(socket);
  }
};

// One request and its reply, over one of libcurl's transfers or, once it is sent again, two. libcurl holds its address,
// so it never moves.
class Transfer {
 public:
  Transfer(HttpRequest request, Common& common) : request_(std::move(request)), common_(common), url_(request_.url) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() { Stop(); }

  // Starts the next of its transfers. Throws when libcurl refuses the request.
  void Start(CURLM* multi) {
    Stop();
    error_text_[0] = '\0';
    easy_.reset(Allocated(curl_easy_init()));
    DescribeConnection();
    DescribeRequest();
    if (const CURLMcode error = curl_multi_add_handle(multi, handle())) {
      throw std::runtime_error(curl_multi_strerror(error));
    }
    multi_ = multi;
  }

  CURL* handle() const { return easy_.get(); }
  const Ends& ends() const { return ends_; }

  // When libcurl is done with the transfer: the response, or nothing if the request went out again. Throws when libcurl
  // refuses that.
  std::optional<HttpResponse> Finished(CURLcode result) {
    if (refusal_ || result == CURLE_OK || !reused_ || replied_ || !EndsConnection(result)) return TakeResponse(result);
    // libcurl sends it again itself, but on other connections that it keeps, which the server may have ended as well
    // (it takes one with TLS close_notify waiting for alive, and one that sent GOAWAY for open): on a new one, once.
    common_.Shun(ends_, CurrentUrl());
    url_ = CurrentUrl();
    redirects_ += Info<long>(CURLINFO_REDIRECT_COUNT);
    fresh_ = true;
    last_activity_ = SteadyClock::now();
    Start(multi_);
    return std::nullopt;
  }

  // How much longer nothing may happen: nothing of the reply arrive and nothing of the body reach the peer. libcurl's
  // own limit is on the mean speed, and would also end a slow transfer. While the body is on its way, the answer is a
  // quarter of the limit at most, so that its progress is seen in time.
  Duration PatienceLeft(SteadyClock::time_point now) {
    if (uploading_ && BodyMoved()) common_.heard[ends_] = last_activity_ = now;
    const Duration left = common_.silence_limit - std::chrono::floor<Duration>(now - last_activity_);
    return uploading_ ? std::min(left, common_.silence_limit / 4) : left;
  }

  // Removing the handle ends this exchange's own stream, or its connection if nothing else uses it. A connection on
  // which nothing at all was heard for the whole limit takes no new exchange.
  HttpResponse GiveUpAsStalled(SteadyClock::time_point now) {
    curl_easy_setopt(handle(), CURLOPT_FORBID_REUSE, 1L);
    const auto heard = common_.heard.find(ends_);
    if (heard == common_.heard.end() || now - heard->second >= common_.silence_limit) {
      common_.Shun(ends_, CurrentUrl());
    }
    const std::string why = Concat("nothing was received for ", ToSeconds(common_.silence_limit), " s");
    common_.limit_reached.Note(SinceStart(now), "An HTTP exchange was ended: ", why);
    return {Verdict::kConnectionError, why};
  }

 private:
  void Stop() {
    if (multi_) curl_multi_remove_handle(std::exchange(multi_, nullptr), handle());
  }

  HttpResponse TakeResponse(CURLcode result) {
    // First, because the status says more than that its error page was too long or cut short.
    if (Status() >= kFirstErrorStatus)
      return {Verdict::kErrorStatus, Concat("HTTP status ", Status()), std::move(body_)};
    if (refusal_) return std::move(*refusal_);
    if (result != CURLE_OK) {
      return {Verdict::kConnectionError, error_text_[0] ? error_text_.data() : curl_easy_strerror(result)};
    }
    // libcurl takes this for a reply with an empty body.
    if (!header_ended_) return {Verdict::kConnectionError, "the connection ended inside the header of the reply"};
    if (EndedWithoutCloseNotify()) {
      return {Verdict::kConnectionError, "the reply was cut short: its connection ended without TLS close_notify"};
    }
    return {.body = std::move(body_), .bytes = std::move(file_)};
  }

  // What libcurl reports when the connection under a request ends before the reply. A stream that an HTTP/2 server
  // resets is its answer to that request, and is not among them.
  static bool EndsConnection(CURLcode result) {
    return result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING ||
           result == CURLE_HTTP2;
  }

  template <class T>
  T Info(CURLINFO info) const {
    T value{};
    curl_easy_getinfo(handle(), info, &value);
    return value;
  }

  long Status() const { return Info<long>(CURLINFO_RESPONSE_CODE); }

  void Set(CURLoption option, auto value) {
    if (const CURLcode error = curl_easy_setopt(handle(), option, value)) {
      throw std::runtime_error(curl_easy_strerror(error));
    }
  }

  void DescribeConnection() {
    Set(CURLOPT_PROTOCOLS_STR, "http,https");
    Set(CURLOPT_DEFAULT_PROTOCOL, "https");
    Set(CURLOPT_NOPROXY, common_.hosts_without_proxy.c_str());
    Set(CURLOPT_CONNECTTIMEOUT_MS, TimeoutMs(common_.connect_timeout));
    Set(CURLOPT_TCP_KEEPALIVE, 1L);
    Set(CURLOPT_NOSIGNAL, 1L);
    // Never wait for a name lookup that is no longer wanted.
    Set(CURLOPT_QUICK_EXIT, 1L);
    Set(CURLOPT_SOCKOPTFUNCTION, &OnSocketOpened);
    Set(CURLOPT_SOCKOPTDATA, this);
    Set(CURLOPT_CLOSESOCKETFUNCTION, &Common::OnSocketClosing);
    Set(CURLOPT_CLOSESOCKETDATA, &common_);
    if (std::exchange(fresh_, false) || common_.Shuns(url_)) Set(CURLOPT_FRESH_CONNECT, 1L);
    // Over HTTP/2 Debian's libcurl mishandles a body that the stream's first flow-control window does not hold: while
    // the window is shut its thread spins, a reply that comes meanwhile is lost ("Stream error in the HTTP/2 framing
    // layer"), and after a 307 or 308 it may send the body again empty.
    if (CarriesBody() && request_.body.size() > kFirstWindow) Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});

    // Given a file or a folder, libcurl would read the authorities again for each connection.
    Set(CURLOPT_CAINFO, nullptr);
    Set(CURLOPT_CAPATH, nullptr);
    // RequirePeerName checks the host name in its place.
    Set(CURLOPT_SSL_VERIFYHOST, 0L);
    Set(CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
    Set(CURLOPT_SSL_CTX_DATA, this);
    Set(CURLOPT_SHARE, common_.tls_sessions.get());
  }

  void DescribeRequest() {
    Set(CURLOPT_URL, WithAsciiHost(url_).c_str());
    if (request_.method == HttpRequest::Method::kPost) {
      Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      Set(CURLOPT_POSTFIELDS, request_.body.data());
    }
    // Keeps libcurl from asking for "100 Continue" before a long body, and waiting for it.
    headers_.reset(Allocated(curl_slist_append(nullptr, "Expect:")));
    for (const auto& [name, value] : request_.headers) {
      Allocated(curl_slist_append(headers_.get(), Concat(name, ": ", value).c_str()));
    }
    Set(CURLOPT_HTTPHEADER, headers_.get());
    if (request_.timeout) {
      const Duration spent = std::chrono::duration_cast<Duration>(SteadyClock::now() - started_);
      Set(CURLOPT_TIMEOUT_MS, TimeoutMs(std::max(*request_.timeout - spent, Duration::zero())));
    }

    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, std::max(kMostRedirects - redirects_, 0L));
    Set(CURLOPT_PREREQFUNCTION, &BeforeEachHop);
    Set(CURLOPT_PREREQDATA, this);
    Set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &OnBodyPiece);
    Set(CURLOPT_WRITEDATA, this);
    Set(CURLOPT_ERRORBUFFER, error_text_.data());
  }

  // No exception may pass through libcurl: what `step` throws becomes the response. Returns whether to go on.
  bool Allows(Verdict otherwise, auto step) {
    try {
      step();
    } catch (const std::exception& error) {
      refusal_ = {otherwise, error.what()};
    }
    return !refusal_;
  }

  static int OnSocketOpened(void* transfer, curl_socket_t socket, curlsocktype purpose) {
    auto& self = *static_cast<Transfer*>(transfer);
    if (purpose == CURLSOCKTYPE_IPCXN) {
      self.common_.sockets.insert(socket);
      self.opened_ = true;
      self.reused_ = false;
    }
    return CURL_SOCKOPT_OK;
  }

  static CURLcode OnTlsContext(CURL* /*handle*/, void* context, void* transfer) {
    auto& self = *static_cast<Transfer*>(transfer);
    const auto secure = [&] {
      self.common_.trust.Secure(static_cast<SSL_CTX*>(context));
      SSL_CTX_set_info_callback(static_cast<SSL_CTX*>(context), &OnTlsEvent);
    };
    return self.Allows(Verdict::kConnectionError, secure) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
  }

  static int BeforeEachHop(void* transfer, char* peer, char* /*local*/, int peer_port, int local_port) {
    auto& self = *static_cast<Transfer*>(transfer);
    self.header_ended_ = false;
    self.replied_ = false;
    self.reused_ = !std::exchange(self.opened_, false);
    self.ends_ = {peer, peer_port, local_port};
    self.socket_ = self.common_.SocketOf(self.ends_);
    self.multiplexed_ = self.Multiplexed();
    // Each hop that carries the body sends it anew, a 307 or 308 on the same connection or another.
    self.uploading_ = self.CarriesBody();
    self.taken_ = 0;
    const auto check = [&] {
      self.RefuseDowngrade();
      self.RefuseLeavingOrigin();
      self.RequirePeerName();
    };
    return self.Allows(Verdict::kConnectionError, check) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  static std::size_t OnHeaderLine(char* line, std::size_t /*one*/, std::size_t size, void* transfer) {
    auto& self = *static_cast<Transfer*>(transfer);
    self.Heard();
    self.replied_ = true;
    const bool blank = size > 0 && (*line == '\r' || *line == '\n');
    if (blank && self.Status() >= kFirstFinalStatus) self.header_ended_ = true;
    return self.Allows(Verdict::kConnectionError, [&] { self.NoteFraming({line, size}); }) ? size : 0;
  }

  static std::size_t OnBodyPiece(char* piece, std::size_t /*one*/, std::size_t size, void* transfer) {
    auto& self = *static_cast<Transfer*>(transfer);
    self.Heard();
    return self.Allows(Verdict::kDataError, [&] { self.Append({piece, size}); }) ? size : CURL_WRITEFUNC_ERROR;
  }

  void Heard() { common_.heard[ends_] = last_activity_ = SteadyClock::now(); }

  bool CarriesBody() const { return request_.method == HttpRequest::Method::kPost && !request_.body.empty(); }

  // Whether the connection carries other exchanges beside this one, as HTTP/2 does.
  bool Multiplexed() const {
    const SSL* tls = Tls();
    const unsigned char* protocol = nullptr;
    unsigned int size = 0;
    if (tls) SSL_get0_alpn_selected(tls, &protocol, &size);
    return std::string_view(reinterpret_cast<const char*>(protocol), size) == "h2";
  }

  // A body counts as sent once the peer has taken it. Over HTTP/1.1 that is once the peer has acknowledged it, which a
  // server that reads slowly does a little at a time, long after libcurl has handed all of it to the system. Over
  // HTTP/2 libcurl hands over only what the stream's flow-control window lets through, which the server opens as it
  // takes the body; what waits in the connection's socket may be any stream's.
  bool BodyMoved() {
    const auto handed = Info<curl_off_t>(CURLINFO_SIZE_UPLOAD_T);
    int unacknowledged = 0;
    if (socket_ && !multiplexed_) ioctl(*socket_, SIOCOUTQ, &unacknowledged);
    uploading_ = std::cmp_less(handed, request_.body.size()) || unacknowledged > 0;
    const curl_off_t taken = handed - unacknowledged;
    return std::exchange(taken_, taken) != taken;
  }

  // Hop by hop, since a chain of redirects may begin with http, pass through https and come back.
  void RefuseDowngrade() {
    const char* scheme = nullptr;
    curl_easy_getinfo(handle(), CURLINFO_SCHEME, &scheme);
    const bool secure = scheme && ToLowerAscii(scheme) == "https";
    if (std::exchange(was_secure_, secure) && !secure)
      throw std::runtime_error("refused a redirect from https to http");
  }

  std::string CurrentUrl() const {
    const char* url = Info<const char*>(CURLINFO_EFFECTIVE_URL);
    return url ? url : url_;
  }

  // A post is for its own server: another would get its body, and its answer would be taken for the server's.
  void RefuseLeavingOrigin() const {
    if (request_.method == HttpRequest::Method::kPost && Origin::Of(CurrentUrl()) != Origin::Of(request_.url)) {
      throw std::runtime_error("refused to follow a post to another scheme, host or port");
    }
  }

  // By the rule of every TLS client here, before the request goes out.
  void RequirePeerName() const {
    const Origin hop = Origin::Of(CurrentUrl());
    if (hop.scheme != "https") return;
    const SSL* tls = Tls();
    if (!tls) throw std::runtime_error("an https connection without TLS");
    RequireNamed(SSL_get0_peer_certificate(tls), hop.host);
  }

  // The TLS connection that carries the transfer, if it has one.
  SSL* Tls() const {
    curl_tlssessioninfo* session = nullptr;
    curl_easy_getinfo(handle(), CURLINFO_TLS_SSL_PTR, &session);
    return session ? static_cast<SSL*>(session->internals) : nullptr;
  }

  // Each reply begins with its status line.
  void NoteFraming(std::string_view line) {
    const std::string name = ToLowerAscii(line.substr(0, line.find(':')));
    if (name.starts_with("http/")) {
      delimited_ = false;
      SSL* tls = Tls();
      close_notified_ = tls ? CloseNotifiedOf(tls) : nullptr;
    } else if (name == "content-length") {
      delimited_ = true;
    } else if (name == "transfer-encoding") {
      // Only chunks mark their end; any other coding runs to the end of the connection.
      const std::string codings = ToLowerAscii(Trim(line.substr(line.find(':') + 1)));
      delimited_ = Trim(codings.substr(codings.rfind(',') + 1)) == "chunked";
    }
  }

  // A reply without a length ends with its connection, and only close_notify tells that end from a cut.
  bool EndedWithoutCloseNotify() const {
    long version = 0;
    curl_easy_getinfo(handle(), CURLINFO_HTTP_VERSION, &version);
    const long status = Status();
    return close_notified_ && !*close_notified_ && !delimited_ && version < CURL_HTTP_VERSION_2_0 &&
           status != kNoContent && status != kNotModified;
  }

  void Append(std::string_view piece) {
    if (piece.size() > request_.max_reply_bytes - body_.size() - file_.size()) {
      const std::string why = Concat("the reply is longer than ", request_.max_reply_bytes, " bytes");
      common_.limit_reached.Note(SinceStart(SteadyClock::now()), "An HTTP reply was dropped: ", why);
      throw std::length_error(why);
    }
    if (request_.expects_file) {
      const ByteView bytes = AsBytes(piece);
      file_.reserve(request_.max_reply_bytes);
      file_.insert(file_.end(), bytes.begin(), bytes.end());
    } else {
      body_ += piece;
    }
  }

  const HttpRequest request_;
  Common& common_;
  const SteadyClock::time_point started_ = SteadyClock::now();
  std::string url_;     // of the next transfer
  long redirects_ = 0;  // followed by the transfers before it
  bool fresh_ = false;  // the next transfer opens a connection of its own
  std::string body_;
  Bytes file_;  // in place of the body
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  std::optional<HttpResponse> refusal_;
  bool was_secure_ = false;
  bool opened_ = false;                  // a connection since the last hop began
  bool reused_ = false;                  // the last hop's connection was there before it
  bool replied_ = false;                 // something of the reply to the last hop has come
  bool multiplexed_ = false;             // the last hop's connection is HTTP/2
  bool header_ended_ = false;            // that of the last hop
  bool delimited_ = false;               // the reply of the last hop has a length, or chunks
  CloseNotified close_notified_;         // of the TLS connection that carries that reply
  Ends ends_;                            // of the last hop's connection
  std::optional<curl_socket_t> socket_;  // its socket, if it could be told
  bool uploading_ = CarriesBody();
  curl_off_t taken_ = 0;  // of the body, by the peer, as far as it can be told
  SteadyClock::time_point last_activity_ = SteadyClock::now();
  Owned<curl_slist, curl_slist_free_all> headers_;
  Owned<CURL, curl_easy_cleanup> easy_;
  CURLM* multi_ = nullptr;  // once started
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(MainThreadQueue& main_thread, std::shared_ptr<Worker::Mailbox> worker, const NetworkOptions& options)
      : main_thread_(main_thread), worker_(std::move(worker)), common_(options) {
    curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, kMostIdleConnections);
    thread_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
  }

  Task<HttpResponse> Send(HttpRequest request) override {
    TaskSource<HttpResponse> source;
    Task<HttpResponse> task = source.task();
    // The source is only ever moved on the network thread, so the main thread destroys it.
    Start(std::move(request), [&main_thread = main_thread_, source = std::move(source)](HttpResponse response) mutable {
      main_thread.Post([source = std::move(source), response = std::move(response)]() mutable {
        source.Resolve(std::move(response));
      });
    });
    return task;
  }

  void Fetch(HttpRequest request, std::function<void(HttpResponse)> arrived) override {
    // Moved on, so that what `arrived` holds is let go of on the worker.
    Start(std::move(request), [worker = worker_, arrived = std::move(arrived)](HttpResponse response) mutable {
      worker->Run(
          [arrived = std::move(arrived), response = std::move(response)]() mutable { arrived(std::move(response)); });
    });
  }

 private:
  // `arrived` runs on the network thread, which carries every exchange: it only hands the response on.
  void Start(HttpRequest request, std::function<void(HttpResponse)> arrived) {
    std::unique_lock lock(mutex_);
    waiting_.emplace_back(std::move(request), common_, std::move(arrived));
    lock.unlock();
    curl_multi_wakeup(multi_.get());
  }

  struct Job {
    Job(HttpRequest request, Common& common, std::function<void(HttpResponse)> arrived)
        : transfer(std::move(request), common), arrived(std::move(arrived)) {}
    CURL* handle() const { return transfer.handle(); }

    Transfer transfer;
    std::function<void(HttpResponse)> arrived;
  };
  using Jobs = std::list<Job>;

  void Work(const std::stop_token& stop) {
    const std::stop_callback wake_up(stop, [this] { curl_multi_wakeup(multi_.get()); });
    while (!stop.stop_requested()) {
      StartWaiting();
      // Whatever has reached the sockets by now is read next, so silence is measured up to here: the time that this
      // thread takes afterwards is its own, not the server's.
      const SteadyClock::time_point read = SteadyClock::now();
      int count = 0;
      curl_multi_perform(multi_.get(), &count);
      while (const CURLMsg* ended = curl_multi_info_read(multi_.get(), &count)) {
        const auto job = std::ranges::find(running_, ended->easy_handle, &Job::handle);
        const CURLcode result = ended->data.result;
        try {
          if (std::optional<HttpResponse> response = job->transfer.Finished(result)) Finish(job, std::move(*response));
        } catch (const std::exception& error) {
          Finish(job, {Verdict::kConnectionError, error.what()});
        }
      }
      const Duration sleep = EndStalled(read);
      common_.CloseIdleShunned([this](const Ends& ends) {
        return std::ranges::any_of(running_, [&ends](const Job& job) { return job.transfer.ends() == ends; });
      });
      curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(TimeoutMs(sleep)), nullptr);
    }
  }

  // Returns how long the thread may sleep before another transfer could count as stalled.
  Duration EndStalled(SteadyClock::time_point now) {
    Duration sleep = kLongestSleep;
    for (auto next = running_.begin(); next != running_.end();) {
      const auto job = next++;
      if (const Duration left = job->transfer.PatienceLeft(now); left > Duration::zero()) {
        sleep = std::min(sleep, left);
      } else {
        Finish(job, job->transfer.GiveUpAsStalled(now));
      }
    }
    return sleep;
  }

  void StartWaiting() {
    while (TakeOneWaiting()) {
      const auto job = std::prev(running_.end());
      try {
        job->transfer.Start(multi_.get());
      } catch (const std::exception& error) {
        Finish(job, {Verdict::kConnectionError, error.what()});
      }
    }
  }

  bool TakeOneWaiting() {
    const std::scoped_lock lock(mutex_);
    if (waiting_.empty()) return false;
    running_.splice(running_.end(), waiting_, waiting_.begin());
    return true;
  }

  void Finish(Jobs::iterator job, HttpResponse response) {
    const std::function<void(HttpResponse)> arrived = std::move(job->arrived);
    running_.erase(job);
    arrived(std::move(response));
  }

  MainThreadQueue& main_thread_;
  const std::shared_ptr<Worker::Mailbox> worker_;
  Common common_;
  const Owned<CURLM, curl_multi_cleanup> multi_{Allocated(curl_multi_init())};
  std::mutex mutex_;
  Jobs waiting_;         // under the lock
  Jobs running_;         // network thread only
  std::jthread thread_;  // last, so that it stops before the rest goes
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(MainThreadQueue& main_thread, std::shared_ptr<Worker::Mailbox> worker,
                                               const NetworkOptions& options) {
  // Never undone: an abandoned name lookup may outlive its client.
  static const CURLcode error = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (error) throw std::runtime_error(Concat("libcurl did not start: ", curl_easy_strerror(error)));
  return std::make_unique<CurlHttpClient>(main_thread, std::move(worker), options);
}

}  // namespace storyshell
