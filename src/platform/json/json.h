#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/ordered_map.h"

namespace storyshell {

// A JSON value whose objects keep their members in insertion order. Read and write text through the functions below,
// not through Json::parse and dump: those crash on deep nesting and throw on invalid UTF-8.
using Json = nlohmann::basic_json<OrderedMap>;

// Malformed JSON, a missing member or a value of the wrong kind. The message never quotes a value, which may be secret.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxJsonDepth = 128;

// Throws JsonError for malformed text and for nesting past kMaxJsonDepth.
Json ParseJson(std::string_view text);
// Also throws when the text holds anything but an object.
Json ParseJsonObject(std::string_view text);

// Invalid UTF-8 in a text is written as U+FFFD.
std::string ToCompact(const Json& value);
std::string ToIndented(const Json& value);

namespace detail {
std::string JsonText(const Json& value);
}

// The text form: a text bare, null as nothing, True or False, a number's digits, a container indented.
// A template only so that nothing converts to Json in order to get here.
std::string ToText(const std::same_as<Json> auto& value) { return detail::JsonText(value); }

// Numbers (rounded, ties to even), numeric texts and booleans convert; anything else, or a value out of range, throws.
std::int32_t ToInt32(const Json& value);
std::int64_t ToInt64(const Json& value);
// Booleans, numbers and the texts "true" and "false" in any case convert; anything else throws.
bool ToBool(const Json& value);

// `value` itself; throw JsonError, naming it `what`, when it is of another kind.
const Json& AsObject(const Json& value, std::string_view what);
const Json& AsArray(const Json& value, std::string_view what);

// Members of an object. Each throws JsonError when `object` is not one.
const Json* FindMember(const Json& object, std::string_view name);    // null when absent
const Json& MemberOrNull(const Json& object, std::string_view name);  // a JSON null when absent
std::string MemberText(const Json& object, std::string_view name);    // the empty text when absent
const Json& Member(const Json& object, std::string_view name);        // throws when absent
const Json& ObjectMember(const Json& object, std::string_view name);  // throws unless it is an object
const Json& ArrayMember(const Json& object, std::string_view name);   // throws unless it is an array

// The document that a value's text form holds: a text is parsed, a container stands for itself.
Json EmbeddedJson(const Json& value);
// The same for a member that must be, or hold, an object.
Json EmbeddedObject(const Json& object, std::string_view name);

}  // namespace storyshell
