#include "platform/http/http_client.h"

#include "platform/engine.h"

namespace storyshell {
namespace {

Task<> Deliver(Task<HttpResponse> exchange, std::function<void(HttpResponse)> arrived) { arrived(co_await exchange); }

}  // namespace

void HttpClient::Fetch(HttpRequest request, std::function<void(HttpResponse)> arrived) {
  Engine::Current().main_thread().Post([this, request = std::move(request), arrived = std::move(arrived)]() mutable {
    Deliver(Send(std::move(request)), std::move(arrived)).Forget();
  });
}

}  // namespace storyshell
