/*
 * Converts text between encodings and into integers, and cuts, trims and searches it byte by byte.
 * Text in UTF-8 is checked or repaired before the unchecked calls of the utf8 library get it,
 * since those do no checking. Wide text is gathered into code units first and then written as
 * UTF-8, one code point at a time. Split and Trim return views into the caller's text, which must
 * outlive them.
 */
#include "platform/text/text.h"

#include <cxxabi.h>
#include <utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace storyshell {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

template <class Integer>
std::optional<Integer> TryParse(std::string_view text) {
  text = Trim(text);
  // from_chars takes a minus but no plus, so one plus is dropped here. In "+-5" it stays, and the
  // parse fails instead of giving -5.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  Integer value{};
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  // Text after the number, as in "12a", leaves `end` short of the end and is refused like a number
  // out of range.
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return value;
}

template <class Integer>
Integer Parse(std::string_view text) {
  if (const auto value = TryParse<Integer>(text)) return *value;
  throw std::invalid_argument("the text is not a " + std::to_string(sizeof(Integer) * 8) + "-bit integer");
}

void AppendCodePoint(std::string& out, char32_t code_point) {
  const bool valid = code_point <= 0x10FFFF && !IsHighSurrogate(code_point) && !IsLowSurrogate(code_point);
  utf8::unchecked::append(valid ? code_point : kReplacement, std::back_inserter(out));
}

struct WideEncoding {
  std::string_view mark;  // as long as one code unit
  bool big_endian;
};

// The little-endian UTF-32 mark begins with the UTF-16 one, so it comes first.
constexpr std::array kWideEncodings{
    WideEncoding{{"\xFF\xFE\0\0", 4}, false},
    WideEncoding{{"\0\0\xFE\xFF", 4}, true},
    WideEncoding{"\xFF\xFE", false},
    WideEncoding{"\xFE\xFF", true},
};

std::string DecodeWide(ByteView bytes, const WideEncoding& encoding) {
  const std::size_t width = encoding.mark.size();
  std::u32string units;
  for (std::size_t at = width; at + width <= bytes.size(); at += width) {
    char32_t unit = 0;
    // For the little-endian UTF-16 bytes 41 00, the second byte goes in first: 0x00, then 0x00 <<
    // 8 | 0x41 = 0x41.
    for (std::size_t i = 0; i < width; ++i) unit = unit << 8 | bytes[at + (encoding.big_endian ? i : width - 1 - i)];
    units += unit;
  }
  // The mark is one unit long, so a remainder means that the last unit was cut short.
  if (bytes.size() % width != 0) units += kReplacement;
  // Surrogate pairs still have to be joined, which ToUtf8 does. In UTF-32 a unit is a code point
  // already.
  if (width == 2) return ToUtf8(std::u16string(units.begin(), units.end()));

  std::string text;
  for (const char32_t unit : units) AppendCodePoint(text, unit);
  return text;
}

}  // namespace

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (auto end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // What follows the last separator, so empty text gives one empty piece, and "a," gives "a" and
  // "".
  pieces.push_back(text);
  return pieces;
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
  // If nothing is left, find_last_not_of gives npos, and npos + 1 wraps to 0, for an empty view.
  return text.substr(0, text.find_last_not_of(characters) + 1);
}

// The search goes on behind each match, so inserted text is not searched again: "aaa" with "aa"
// turned into "a" gives "aa". An empty `from` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (auto at = text.find(from); !from.empty() && at != std::string_view::npos; at = text.find(from)) {
    result.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return result.append(text);
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<std::int32_t> TryParseInt32(std::string_view text) { return TryParse<std::int32_t>(text); }
std::optional<std::int64_t> TryParseInt64(std::string_view text) { return TryParse<std::int64_t>(text); }
std::int32_t ParseInt32(std::string_view text) { return Parse<std::int32_t>(text); }
std::int64_t ParseInt64(std::string_view text) { return Parse<std::int64_t>(text); }

bool IsAscii(std::string_view text) {
  // A loop that the compiler runs many bytes at a time.
  unsigned char all_bits = 0;
  for (const unsigned char byte : AsBytes(text)) all_bits |= byte;
  return all_bits < 0x80;
}

// Most text is plain ASCII.
bool IsValidUtf8(std::string_view text) { return IsAscii(text) || utf8::is_valid(text.begin(), text.end()); }

std::string ToValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string valid;
  utf8::unchecked::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), kReplacement);
  return valid;
}

std::u16string ToUtf16(std::string_view text) {
  const std::string valid = ToValidUtf8(text);
  std::u16string units;
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
  return units;
}

std::string ToUtf8(std::u16string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = text[i];
    if (IsHighSurrogate(code_point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i skips the second half.
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendCodePoint(result, code_point);
  }
  return result;
}

std::string DecodeText(ByteView bytes) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  std::string_view text = AsText(bytes);
  for (const WideEncoding& encoding : kWideEncodings) {
    if (text.starts_with(encoding.mark)) return DecodeWide(bytes, encoding);
  }
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  return ToValidUtf8(text);
}

std::string FullTypeName(const std::type_info& type) {
  // __cxa_demangle allocates with malloc, hence the free. On failure it returns null, and the
  // mangled name is used.
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr),
                                                         &std::free);
  return name ? name.get() : type.name();
}

std::string SimpleTypeName(const std::type_info& type) {
  const std::string name = FullTypeName(type);
  // The search runs backward from the first '<', so scopes inside template arguments do not count:
  // "ns::Box<std::string>" gives "Box<std::string>".
  const std::size_t scope = name.rfind("::", name.find('<'));
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace storyshell
