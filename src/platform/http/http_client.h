#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/task/task.h"

namespace storyshell {

struct HttpRequest {
  enum class Method { kGet, kPost };

  Method method = Method::kGet;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // For the whole exchange, in real time. Whatever it is, the client gives up on a reply that falls silent.
  std::optional<Duration> timeout;
  // A longer reply is cut off and reported as a data error.
  std::size_t max_reply_bytes = std::size_t{64} << 20;
  // The reply should have just max_reply_bytes, and is wanted as bytes. A client may then put it in HttpResponse::bytes
  // in place of the body, so that it is allocated once and never copied.
  bool expects_file = false;
};

struct HttpResponse {
  enum class Verdict { kSuccess, kConnectionError, kErrorStatus, kDataError };

  bool ok() const { return verdict == Verdict::kSuccess; }
  // The reply, wherever the client has put it.
  Bytes TakeBytes() && { return body.empty() ? std::move(bytes) : ToBytes(body); }

  Verdict verdict = Verdict::kSuccess;  // a status of 400 or above is an error
  std::string error;                    // empty on success
  std::string body;
  Bytes bytes;  // see HttpRequest::expects_file
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Main thread. Never blocks and never throws: every failure is a verdict.
  virtual Task<HttpResponse> Send(HttpRequest request) = 0;

  // Any thread. The same exchange for work that need not wait for a frame, such as a download to check and decode:
  // `arrived` is called once with the response on the engine's worker, never on a thread that carries other
  // exchanges, and possibly before this returns if it is called there. A client that is destroyed first drops it
  // uncalled. This one goes through Send, and so through the main thread.
  virtual void Fetch(HttpRequest request, std::function<void(HttpResponse)> arrived);
};

}  // namespace storyshell
