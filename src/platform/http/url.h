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

// A POST of `fields`, in order, as application/x-www-form-urlencoded.
HttpRequest FormPost(std::string url, std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace storyshell
