#pragma once

#include <memory>

#include "platform/http/http_client.h"
#include "platform/network/network_options.h"
#include "platform/task/main_thread_queue.h"
#include "platform/task/worker.h"

namespace storyshell {

// The real HTTP client. Its requests run side by side on one thread of its own and reuse their connections, over
// HTTP/2 where the server offers it, except a post whose body is longer than 65,535 bytes, which goes over HTTP/1.1. It
// speaks only http and https, and always verifies certificate and host name, by the rule of RequireNamed. A request is
// sent again, unasked, when a reused connection ends before the first byte of the reply, the last time on a new
// connection. It follows redirects, but never from https to http, nor a post to another origin. Over TLS, a reply
// without a length is whole only if the server ends its connection with close_notify.
//
// `main_thread` must outlive the client; `worker` is where fetched responses go. Destroying the client drops the
// requests in flight at once; their tasks never end.
std::unique_ptr<HttpClient> MakeCurlHttpClient(MainThreadQueue& main_thread, std::shared_ptr<Worker::Mailbox> worker,
                                               const NetworkOptions& options);

}  // namespace storyshell
