/*
 * Splits a WebSocket address with libcurl's URL parser into what a connection needs: whether it is
 * encrypted, where to connect, and what to write in the handshake request. PartOf turns each part
 * into owned text, null for one that the address lacks.
 */
#include "platform/websocket/websocket_address.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "platform/network/peer_name.h"
#include "platform/text/concat.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

NullableText PartOf(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  // libcurl allocated the text, so curl_free must release it; the returned value copies it before
  // that happens.
  const std::unique_ptr<char, decltype(&curl_free)> owned(text, curl_free);
  return text;
}

}  // namespace

WebSocketAddress WebSocketAddress::Parse(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  const bool well_formed =
      curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  const NullableText scheme = PartOf(parsed.get(), CURLUPART_SCHEME);
  if (!well_formed || (scheme != "ws" && scheme != "wss")) throw std::invalid_argument("not a ws:// or wss:// address");

  const bool secure = scheme == "wss";
  const std::string host = LookupForm(PartOf(parsed.get(), CURLUPART_HOST).value());
  // Null unless the address spells a port out: a plain wss address connects to 443, yet its
  // authority names no port.
  const NullableText port = PartOf(parsed.get(), CURLUPART_PORT);
  const NullableText query = PartOf(parsed.get(), CURLUPART_QUERY);
  return {
      .secure = secure,
      .host = host,
      .port = port.value_or(secure ? "443" : "80"),
      .authority = Concat(host.find(':') != std::string::npos ? Concat('[', host, ']') : host, port ? ':' + *port : ""),
      .target = PartOf(parsed.get(), CURLUPART_PATH).value() + (query ? '?' + *query : "")};
}

}  // namespace storyshell
