#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/ordered_map.h"
#include "platform/proto/message.h"
#include "platform/proto/wire_reader.h"
#include "platform/proto/wire_writer.h"
#include "platform/text/text_hash.h"

namespace storyshell::proto {

// What a field does, chosen by the type of the member that holds it. Every kind has:
//   Write(sink, number, value)  puts the field into a sink of wire_writer.h; nothing if it is at its default
//   Read(input, type, value)    reads one occurrence; false, with nothing read, if the wire type is not the field's
//   Merge(into, from) and Hash(value)
// A default value hashes to 0, so that it drops out of its message's hash.
template <class Value>
struct FieldKind;

// int32, int64 and bool.
template <std::integral Number>
struct FieldKind<Number> {
  static void Write(auto& sink, std::uint32_t number, Number value) {
    if (value == Number{}) return;
    sink.Varint(Tag{number, WireType::kVarint}.Encode());
    sink.Varint(static_cast<std::uint64_t>(value));  // Extends the sign: a negative int32 takes ten bytes.
  }

  static bool Read(Input& input, WireType type, Number& value) {
    if (type != WireType::kVarint) return false;
    value = static_cast<Number>(ReadVarint(input));
    return true;
  }

  static void Merge(Number& into, Number from) {
    if (from != Number{}) into = from;
  }

  static std::uint32_t Hash(Number value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return static_cast<std::uint32_t>(sizeof value == sizeof bits ? bits ^ (bits >> 32) : bits);
  }
};

template <class Value>
concept Blob = std::same_as<Value, std::string> || std::same_as<Value, ByteString>;

// string and bytes.
template <Blob Value>
struct FieldKind<Value> {
  static void Write(auto& sink, std::uint32_t number, const Value& value) {
    if (!value.empty()) sink.Record(number, [&](auto& content) { content.Raw(value); });
  }

  static bool Read(Input& input, WireType type, Value& value) {
    if (type != WireType::kRecord) return false;
    ReadBlob(input, value);
    return true;
  }

  static void Merge(Value& into, const Value& from) {
    if (!from.empty()) into = from;
  }

  static std::uint32_t Hash(const Value& value) {
    const std::string_view bytes(reinterpret_cast<const char*>(value.data()), value.size());
    return bytes.empty() ? 0 : static_cast<std::uint32_t>(TextHash{}(bytes));
  }
};

// A text or a message as an element of a list or the value of a map: one record, written even when it is empty.
namespace element {

void Write(auto& sink, std::uint32_t number, const std::string& text) {
  sink.Record(number, [&](auto& content) { content.Raw(text); });
}
void Write(auto& sink, std::uint32_t number, const GeneratedMessage auto& message) {
  sink.Record(number, [&](auto& content) { content.Fields(message); });
}

inline void Read(Input& input, std::string& text) { ReadBlob(input, text); }
void Read(Input& input, GeneratedMessage auto& message) {
  ReadRecord(input, [&] { message.MergeFrom(input); });
}

}  // namespace element

// What all lists have in common.
template <class Element>
struct ListKind {
  using List = std::vector<Element>;
  using ElementHash = std::conditional_t<std::same_as<Element, std::string>, TextHash, std::hash<Element>>;

  static void Merge(List& into, const List& from) { into.insert(into.end(), from.begin(), from.end()); }

  static std::uint32_t Hash(const List& list) {
    std::uint32_t hash = 0;
    for (const Element& item : list) hash = (hash * 31) + static_cast<std::uint32_t>(ElementHash{}(item));
    return hash;
  }
};

// repeated int64: written packed, read packed or one value at a time.
template <>
struct FieldKind<std::vector<std::int64_t>> : ListKind<std::int64_t> {
  static void Write(auto& sink, std::uint32_t number, const List& list) {
    if (list.empty()) return;
    sink.Record(number, [&](auto& content) {
      for (const std::int64_t value : list) content.Varint(static_cast<std::uint64_t>(value));
    });
  }

  static bool Read(Input& input, WireType type, List& list) {
    const auto read_one = [&] { list.push_back(static_cast<std::int64_t>(ReadVarint(input))); };
    if (type == WireType::kVarint) {
      read_one();
    } else if (type == WireType::kRecord) {
      ReadRecord(input, [&] {
        while (input.BytesUntilLimit() > 0) read_one();
      });
    } else {
      return false;
    }
    return true;
  }
};

// repeated string and repeated message.
template <class Element>
  requires std::same_as<Element, std::string> || GeneratedMessage<Element>
struct FieldKind<std::vector<Element>> : ListKind<Element> {
  static void Write(auto& sink, std::uint32_t number, const std::vector<Element>& list) {
    for (const Element& item : list) element::Write(sink, number, item);
  }

  static bool Read(Input& input, WireType type, std::vector<Element>& list) {
    if (type != WireType::kRecord) return false;
    Element& item = list.emplace_back();  // Read in place: a message is costly to move.
    try {
      element::Read(input, item);
    } catch (...) {
      list.pop_back();
      throw;
    }
    return true;
  }
};

// map<string, message>: a record for each entry.
template <GeneratedMessage Value>
struct FieldKind<OrderedMap<std::string, Value>> {
  using Map = OrderedMap<std::string, Value>;
  using KeyKind = FieldKind<std::string>;
  static constexpr std::uint32_t kKeyNumber = 1;
  static constexpr std::uint32_t kValueNumber = 2;

  static void Write(auto& sink, std::uint32_t number, const Map& map) {
    for (const auto& [key, value] : map) {
      sink.Record(number, [&](auto& entry) {
        KeyKind::Write(entry, kKeyNumber, key);
        element::Write(entry, kValueNumber, value);
      });
    }
  }

  static bool Read(Input& input, WireType type, Map& map) {
    if (type != WireType::kRecord) return false;
    std::string key;
    Value value;
    const auto read_part = [&](Tag tag) {
      if (tag.number == kKeyNumber) return KeyKind::Read(input, tag.type, key);
      if (tag != Tag{kValueNumber, WireType::kRecord}) return false;
      value = {};  // Like any field that occurs twice, it keeps the last value.
      element::Read(input, value);
      return true;
    };
    ReadRecord(input, [&] { ReadFields(input, read_part); });
    map[std::move(key)] = std::move(value);
    return true;
  }

  static void Merge(Map& into, const Map& from) {
    for (const auto& [key, value] : from) into[key] = value;
  }

  // A sum, which the order of the entries does not affect.
  static std::uint32_t Hash(const Map& map) {
    std::uint32_t hash = 0;
    for (const auto& [key, value] : map) hash += KeyKind::Hash(key) ^ static_cast<std::uint32_t>(value.GetHashCode());
    return hash;
  }
};

}  // namespace storyshell::proto
