#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/http_client.h"

namespace storyshell {

// Decodes percent-escapes as UTF-8. Left as they stand: malformed escapes, those that do not form valid UTF-8, and
// those of a character for which `keep` says so.
std::string PercentDecode(std::string_view text, bool (*keep)(char32_t) = nullptr);

// PercentDecode, with "+" read as a space.
std::string UnescapeUrl(std::string_view text);

// What a request reaches. Two URLs with one origin lead to the same server.
struct Origin {
  // A URL without a scheme is https, one without a port has its scheme's. Throws std::invalid_argument for a
  // malformed URL.
  static Origin Of(const std::string& url);
  bool operator==(const Origin&) const = default;

  std::string scheme;  // in lower case
  std::string host;    // as certified: see CertifiedForm
  std::string port;
};

// `url` with a host of other than ASCII characters in its lookup form (see LookupForm), which a transport that would
// convert it only in a UTF-8 locale takes in any. Any other URL, a malformed one too, stays as it is. Throws
// std::invalid_argument for a host name that IDNA refuses.
std::string WithAsciiHost(const std::string& url);

// A POST of `fields`, in order, as application/x-www-form-urlencoded.
HttpRequest FormPost(std::string url, std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace storyshell
