/*
 * Decodes and encodes percent-escapes, reduces URLs to comparable origins, rewrites non-ASCII
 * hosts and builds form posts. PercentDecode takes one whole character at a time, so that it can
 * leave escapes alone when their bytes form no valid UTF-8. Origin::Of and WithAsciiHost leave the
 * parsing to libcurl and hold its handles and strings in unique_ptrs with libcurl's own release
 * functions. On a malformed URL the first throws, while the second returns its input.
 */
#include "platform/http/url.h"

#include <curl/curl.h>
#include <utf8.h>

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/network/peer_name.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kEscapeLength = 3;
constexpr std::size_t kLongestCharacter = 4;

constexpr auto kUnreserved = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// Copies runs of unreserved bytes whole and escapes every other byte: for "a b" the space, 0x20,
// sends out the run "a" and then %20, and the last run, "b", follows after the loop.
void AppendEncoded(std::string& out, std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (kUnreserved[byte]) continue;
    out.append(text.substr(plain_from, i - plain_from)).append({'%', kHexDigits[byte >> 4], kHexDigits[byte & 15]});
    plain_from = i + 1;
  }
  out.append(text.substr(plain_from));
}

// The byte that an escape at the start of `text` stands for.
std::optional<char> LeadingEscape(std::string_view text) {
  if (text.size() < kEscapeLength || text[0] != '%') return std::nullopt;
  unsigned char byte = 0;
  const char* end = text.data() + kEscapeLength;
  // Both digits must be consumed: for "%4G" the parse stops at the G, short of `end`, and the
  // escape counts as malformed.
  if (std::from_chars(text.data() + 1, end, byte, 16).ptr != end) return std::nullopt;
  return static_cast<char>(byte);
}

// The one UTF-8 character that escapes at the start of `text` stand for, or nothing.
std::string LeadingEscapedCharacter(std::string_view text) {
  std::string character;
  // Adds bytes until they are valid UTF-8: for "%C3%A9" the lone C3 is not, but C3 A9 is. The
  // substr stays within the text, as each byte so far came from a full escape.
  while (character.size() < kLongestCharacter) {
    const std::optional<char> byte = LeadingEscape(text.substr(character.size() * kEscapeLength));
    if (!byte) break;
    character += *byte;
    if (IsValidUtf8(character)) return character;
  }
  return "";
}

}  // namespace

std::string PercentDecode(std::string_view text, bool (*keep)(char32_t)) {
  std::string decoded;
  decoded.reserve(text.size());
  while (!text.empty()) {
    const std::string character = LeadingEscapedCharacter(text);
    if (character.empty() || (keep && keep(utf8::unchecked::peek_next(character.begin())))) {
      // The search starts at 1 to pass over a % that stays as it is; from 0 it would consume
      // nothing and loop forever. "%zz%41" gives "%zz", then "A". The later escapes of a kept
      // multi-byte character are copied on the next rounds, since continuation bytes alone form no
      // character.
      const std::string_view plain = text.substr(0, text.find('%', 1));
      decoded += plain;
      text.remove_prefix(plain.size());
    } else {
      decoded += character;
      text.remove_prefix(character.size() * kEscapeLength);
    }
  }
  return decoded;
}

// The plus signs go first, so that an escaped one, %2B, still comes out as a plus.
std::string UnescapeUrl(std::string_view text) { return PercentDecode(ReplaceAll(text, "+", " ")); }

Origin Origin::Of(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
    throw std::invalid_argument("a malformed URL");
  }
  const auto part = [&](CURLUPart which) {
    char* text = nullptr;
    // The flag fills in the scheme's port, so an https URL compares equal with and without :443.
    if (curl_url_get(parsed.get(), which, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
      throw std::invalid_argument("a malformed URL");
    const std::unique_ptr<char, decltype(&curl_free)> owned(text, curl_free);
    return std::string(text);
  };
  return {ToLowerAscii(part(CURLUPART_SCHEME)), CertifiedForm(part(CURLUPART_HOST)), part(CURLUPART_PORT)};
}

std::string WithAsciiHost(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return url;
  }
  const std::unique_ptr<char, decltype(&curl_free)> owned_host(host, curl_free);
  if (IsAscii(host)) return url;
  char* rewritten = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_HOST, LookupForm(host).c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_URL, &rewritten, 0) != CURLUE_OK) {
    return url;
  }
  const std::unique_ptr<char, decltype(&curl_free)> owned_url(rewritten, curl_free);
  // The result is copied into the returned string before owned_url frees it.
  return rewritten;
}

HttpRequest FormPost(std::string url, std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  HttpRequest request{.method = HttpRequest::Method::kPost,
                      .url = std::move(url),
                      .headers = {{"content-type", "application/x-www-form-urlencoded"}}};
  for (const auto& [name, value] : fields) {
    // Each field adds at least its "=", so the body is empty only before the first.
    if (!request.body.empty()) request.body += '&';
    AppendEncoded(request.body, name);
    request.body += '=';
    AppendEncoded(request.body, value);
  }
  return request;
}

}  // namespace storyshell
