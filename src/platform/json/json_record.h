#pragma once

#include <cmath>
#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/crypto/base64.h"
#include "platform/json/json.h"
#include "platform/json/json_ref.h"
#include "platform/text/text.h"

// Makes a struct a record, which ToJson and FromJson turn into an object with these fields, in this order, each under
// its own name. Fields of a base class may be listed too.
//
//   struct Score {
//     std::int32_t points = 0;
//     NullableText title;
//     STORYSHELL_JSON_FIELDS(points, title)
//   };
#define STORYSHELL_JSON_FIELDS(...)                                 \
  static constexpr std::string_view kJsonFieldNames = #__VA_ARGS__; \
  auto JsonFields() { return std::tie(__VA_ARGS__); }               \
  auto JsonFields() const { return std::tie(__VA_ARGS__); }

namespace storyshell {

template <class T>
concept JsonRecord = requires(T record) { record.JsonFields(); };

namespace detail {

template <class T, template <class...> class Template>
inline constexpr bool kIsA = false;
template <template <class...> class Template, class... Args>
inline constexpr bool kIsA<Template<Args...>, Template> = true;

template <class Record, class Visit>
void ForEachField(Record& record, Visit visit) {
  const std::vector<std::string_view> names = Split(Record::kJsonFieldNames, ',');
  auto name = names.begin();
  std::apply([&](auto&... field) { (visit(Trim(*name++), field), ...); }, record.JsonFields());
}

}  // namespace detail

// Records become objects, lists arrays, bytes Base64 text, and whatever is null a JSON null. A class that is known
// only through its base offers a virtual `Json ToJson() const` instead of a field list.
template <class T>
Json ToJson(const T& value) {
  if constexpr (JsonRecord<T>) {
    Json object = Json::object();
    detail::ForEachField(value, [&object](std::string_view name, const auto& field) { object[name] = ToJson(field); });
    return object;
  } else if constexpr (requires { value.ToJson(); }) {
    return value.ToJson();
  } else if constexpr (detail::kIsA<T, std::optional> || detail::kIsA<T, std::shared_ptr> || std::same_as<T, JsonRef>) {
    return value ? ToJson(*value) : Json();
  } else if constexpr (std::same_as<T, Bytes>) {
    return EncodeBase64(value);
  } else if constexpr (detail::kIsA<T, std::vector>) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(ToJson(element));
    return array;
  } else {
    return Json(value);
  }
}

// The inverse of ToJson. A member that is absent, or null where the field cannot be, leaves the field at its default;
// members that the record lacks are ignored; a value of the wrong kind, or out of range, throws JsonError.
template <class T>
T FromJson(const Json& json) {
  if constexpr (JsonRecord<T>) {
    T record;
    AsObject(json, "the record");
    detail::ForEachField(record, [&json]<class Field>(std::string_view name, Field& field) {
      const Json* member = FindMember(json, name);
      if (member && (!member->is_null() || detail::kIsA<Field, std::optional>)) field = FromJson<Field>(*member);
    });
    return record;
  } else if constexpr (detail::kIsA<T, std::optional>) {
    return json.is_null() ? T() : T(FromJson<typename T::value_type>(json));
  } else if constexpr (std::same_as<T, Bytes>) {
    try {
      return DecodeBase64(FromJson<std::string>(json));
    } catch (const std::invalid_argument&) {
      throw JsonError("the text is not Base64");
    }
  } else if constexpr (detail::kIsA<T, std::vector>) {
    T list;
    for (const Json& element : AsArray(json, "the list")) list.push_back(FromJson<typename T::value_type>(element));
    return list;
  } else if constexpr (std::same_as<T, std::string>) {
    if (!json.is_primitive() || json.is_null())
      throw JsonError(std::string("a text cannot be a JSON ") + json.type_name());
    return ToText(json);
  } else if constexpr (std::same_as<T, bool>) {
    return ToBool(json);
  } else if constexpr (std::integral<T>) {
    const std::int64_t number = ToInt64(json);
    if (!std::in_range<T>(number)) throw JsonError("the number does not fit its field");
    return static_cast<T>(number);
  } else if constexpr (std::same_as<T, float>) {
    const auto number = FromJson<double>(json);
    if (std::isinf(static_cast<float>(number))) throw JsonError("the number does not fit its field");
    return static_cast<float>(number);
  } else if constexpr (std::same_as<T, JsonRef>) {
    return JsonRef(json);
  } else {
    try {
      return json.template get<T>();
    } catch (const Json::exception&) {
      throw JsonError(std::string("the field cannot take this JSON ") + json.type_name());
    }
  }
}

}  // namespace storyshell
