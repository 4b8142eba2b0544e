/*
 * Fetch hops to the main thread, where Deliver awaits the exchange, and from there to the worker,
 * which runs the callback.
 */
#include "platform/http/http_client.h"

#include "platform/engine.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

// Main thread, up to the worker.
Task<> Deliver(Task<HttpResponse> exchange, std::function<void(HttpResponse)> arrived) {
  HttpResponse response = co_await exchange;
  Engine::Current().Service<Worker>().Run(
      [arrived = std::move(arrived), response = std::move(response)]() mutable { arrived(std::move(response)); });
}

}  // namespace

void HttpClient::Fetch(HttpRequest request, std::function<void(HttpResponse)> arrived) {
  // Send may be called only on the main thread, and Fetch on any, hence the post.
  Engine::Current().main_thread().Post([this, request = std::move(request), arrived = std::move(arrived)]() mutable {
    Deliver(Send(std::move(request)), std::move(arrived)).Forget();
  });
}

}  // namespace storyshell
