/*
 * Parses text into Json values, writes them back, and converts and looks up values, with JsonError
 * for input that does not fit. ParseJson drives the library's event parser with DocumentBuilder,
 * which limits the depth and throws on a syntax error. The lookups build on FindMember, which
 * checks that the holder is an object; Member and MemberOrNull decide what absence means, and
 * ObjectMember and ArrayMember add a check of the kind. Their results refer into the caller's
 * value and must not outlive it.
 */
#include "platform/json/json.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/text/concat.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

// Builds the document as the library's own parser would, but refuses deep nesting and words errors without the
// library's excerpt of the input.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  using Base::Base;

  // These hide the base's functions, which are not virtual; sax_parse finds them because it is a
  // template on the handler's type. The depth is counted before the base adds the container, so a
  // level too many throws before it is built.
  bool start_object(std::size_t size) { return Descend() && Base::start_object(size); }
  bool start_array(std::size_t size) { return Descend() && Base::start_array(size); }
  bool end_object() { return Ascend() && Base::end_object(); }
  bool end_array() { return Ascend() && Base::end_array(); }

  // The parameter is the library's common exception type, so a number too large for a double ends
  // up here as well as a syntax error.
  static bool parse_error(std::size_t position, const std::string& /*excerpt*/, const Json::exception& /*error*/) {
    throw JsonError(Concat("malformed JSON at byte ", position));
  }

 private:
  bool Descend() {
    // Level 128 still passes, and the bracket that opens level 129 throws.
    if (++depth_ > kMaxJsonDepth) throw JsonError(Concat("JSON nested deeper than ", kMaxJsonDepth, " levels"));
    return true;
  }
  bool Ascend() { return --depth_ >= 0; }

  int depth_ = 0;
};

std::string Dump(const Json& value, int indent) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

[[noreturn]] void ThrowWrongKind(const Json& value, std::string_view what, std::string_view wanted) {
  throw JsonError(Concat(what, " is a JSON ", value.type_name(), ", not ", wanted));
}

}  // namespace

Json ParseJson(std::string_view text) {
  // The library takes a NUL for the end of its input and would accept whatever follows it.
  if (text.find('\0') != std::string_view::npos) throw JsonError(Concat("malformed JSON at byte ", text.find('\0')));
  Json document;
  DocumentBuilder builder(document);
  // The builder fills `document` by reference and reports errors by throwing, so the returned bool
  // needs no check.
  Json::sax_parse(text.begin(), text.end(), &builder);
  return document;
}

Json ParseJsonObject(std::string_view text) {
  Json document = ParseJson(text);
  AsObject(document, "the document");
  return document;
}

std::string ToCompact(const Json& value) { return Dump(value, -1); }
std::string ToIndented(const Json& value) { return Dump(value, 2); }

std::string detail::JsonText(const Json& value) {
  // Texts must be taken out before the dump at the end, which would quote and escape them.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_boolean()) return Concat(value.get<bool>());
  return ToIndented(value);
}

std::int64_t ToInt64(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::string:
      if (const auto number = TryParseInt64(value.get_ref<const std::string&>())) return *number;
      throw JsonError("the text is not a 64-bit integer");
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      // The parser stores integers without a minus sign as unsigned, so 9223372036854775808, which
      // is 2^63, arrives here and goes on to the throw at the end.
      if (std::in_range<std::int64_t>(value.get<std::uint64_t>())) return value.get<std::int64_t>();
      break;
    case Json::value_t::number_float:
      // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The upper bound is exclusive
      // because 2^63 is a double but 2^63 - 1 is not. NaN fails the comparisons, and without them
      // the cast could be undefined.
      if (const double rounded = std::nearbyint(value.get<double>()); rounded >= -0x1p63 && rounded < 0x1p63) {
        return static_cast<std::int64_t>(rounded);
      }
      break;
    default:
      ThrowWrongKind(value, "the value", "an integer");
  }
  throw JsonError("the number does not fit a 64-bit integer");
}

std::int32_t ToInt32(const Json& value) {
  const std::int64_t wide = ToInt64(value);
  // The range is checked after rounding: 2147483647.5 becomes 2147483648 and is refused.
  if (!std::in_range<std::int32_t>(wide)) throw JsonError("the number does not fit a 32-bit integer");
  return static_cast<std::int32_t>(wide);
}

bool ToBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    // " TRUE " passes, but the text "1" falls through to the throw, although the number 1 is true.
    const std::string word = ToLowerAscii(Trim(value.get_ref<const std::string&>()));
    if (word == "true" || word == "false") return word == "true";
  }
  ThrowWrongKind(value, "the value", "a boolean");
}

const Json& AsObject(const Json& value, std::string_view what) {
  if (!value.is_object()) ThrowWrongKind(value, what, "an object");
  return value;  // NOLINT(bugprone-return-const-ref-from-parameter): a checked view, as std::get gives
}

const Json& AsArray(const Json& value, std::string_view what) {
  if (!value.is_array()) ThrowWrongKind(value, what, "an array");
  return value;  // NOLINT(bugprone-return-const-ref-from-parameter): as above
}

const Json* FindMember(const Json& object, std::string_view name) {
  if (!object.is_object()) ThrowWrongKind(object, Concat("the holder of \"", name, '"'), "an object");
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

const Json& MemberOrNull(const Json& object, std::string_view name) {
  // A static null gives the returned reference something lasting to refer to. Callers cannot tell
  // an absent member from one that is null.
  static const Json null;
  const Json* member = FindMember(object, name);
  return member ? *member : null;
}

std::string MemberText(const Json& object, std::string_view name) { return ToText(MemberOrNull(object, name)); }

const Json& Member(const Json& object, std::string_view name) {
  const Json* member = FindMember(object, name);
  if (!member) throw JsonError(Concat("the member \"", name, "\" is missing"));
  return *member;
}

const Json& ObjectMember(const Json& object, std::string_view name) { return AsObject(Member(object, name), name); }
const Json& ArrayMember(const Json& object, std::string_view name) { return AsArray(Member(object, name), name); }

// Unwraps one layer only: a text that holds a quoted text gives a text. The number 7 goes through
// its text form and parses back to 7.
Json EmbeddedJson(const Json& value) {
  if (value.is_string()) return ParseJson(value.get_ref<const std::string&>());
  return value.is_structured() ? value : ParseJson(ToText(value));
}

Json EmbeddedObject(const Json& object, std::string_view name) {
  Json embedded = EmbeddedJson(Member(object, name));
  // Checked after unwrapping, so a text that holds an array throws under the member's name.
  AsObject(embedded, name);
  return embedded;
}

}  // namespace storyshell
