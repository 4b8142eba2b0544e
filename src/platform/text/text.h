#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/bytes.h"

namespace storyshell {

// Text for which null and empty differ. Null is std::nullopt; nullptr is taken for a C string, and is an error.
using NullableText = std::optional<std::string>;

inline bool IsNullOrEmpty(const NullableText& text) { return !text || text->empty(); }

// A view of any kind of text; nothing for a null pointer, of which there can be no view.
template <std::convertible_to<std::string_view> Text>
std::optional<std::string_view> ViewOf(const Text& text) {
  if constexpr (std::is_pointer_v<Text> || std::is_null_pointer_v<Text>) {
    const char* const pointer = text;
    return pointer ? std::optional<std::string_view>(pointer) : std::nullopt;
  } else {
    return std::string_view(text);
  }
}

// Every piece between separators, empty ones included. The pieces view `text`.
std::vector<std::string_view> Split(std::string_view text, char separator);

// `text` without the leading and trailing characters that `characters` lists.
std::string_view Trim(std::string_view text, std::string_view characters = " \t\n\v\f\r");

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ToLowerAscii(std::string_view text);

// Decimal digits with an optional sign and surrounding white space. Anything else, or a number out of range, gives
// nothing (TryParse...) or throws std::invalid_argument (Parse...).
std::optional<std::int32_t> TryParseInt32(std::string_view text);
std::optional<std::int64_t> TryParseInt64(std::string_view text);
std::int32_t ParseInt32(std::string_view text);
std::int64_t ParseInt64(std::string_view text);

// In all of these, what is not valid in the source encoding becomes U+FFFD.
std::string ToValidUtf8(std::string_view text);
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// Reads UTF-8, unless a byte-order mark names UTF-16 or UTF-32. The mark is dropped.
std::string DecodeText(ByteView bytes);

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// The first and the second half of a character that takes two UTF-16 code units.
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// "ns::Type" and "Type".
std::string FullTypeName(const std::type_info& type);
std::string SimpleTypeName(const std::type_info& type);

}  // namespace storyshell
