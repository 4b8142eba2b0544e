/*
 * Implements each message operation by applying FieldKind functions to a compile-time list of
 * fields. Schema<T> supplies that list, and Message<T> casts itself to T and hands over to it.
 * Binary input is merged field by field, while JSON passes through the binary encoding in both
 * directions. Writing takes two passes over the same fields, one to measure and one to fill the
 * buffer, so the message must not change between them.
 */
#pragma once

// The definitions behind message.h. Only generated sources include this: each specialises Schema for its messages and
// instantiates them explicitly, so that nobody else pays for compiling them.

#include <stdexcept>
#include <utility>

#include <google/protobuf/descriptor.h>

#include "platform/proto/field_kinds.h"
#include "platform/proto/json_mapping.h"
#include "platform/proto/message.h"

namespace storyshell::proto {

template <std::uint32_t kFieldNumber, auto kFieldMember>
struct Field;

// Takes the member pointer apart to find the value's type, which selects the FieldKind. For
// example, Field<1, &M::Count> with an int64 Count inherits the varint functions.
template <std::uint32_t kFieldNumber, class T, class Value, Value T::* kFieldMember>
struct Field<kFieldNumber, kFieldMember> : FieldKind<Value> {
  static constexpr std::uint32_t kNumber = kFieldNumber;
  static constexpr Value T::* kMember = kFieldMember;
};

// Applies each operation to the fields F, which are in the order of their numbers. A message may have none.
template <class... F>
struct FieldList {
  // The comma fold runs from left to right, so the order of F is the order of the fields in the
  // encoding.
  static void Write(auto& sink, const auto& message) { (F::Write(sink, F::kNumber, message.*F::kMember), ...); }

  static void Read(Input& input, auto& message) {
    ReadFields(input, [&]([[maybe_unused]] Tag tag) {
      // Stops at the first field that takes the tag. An unknown number or a wrong wire type gives
      // false with nothing consumed, which leaves the value for ReadFields to deal with.
      return ((tag.number == F::kNumber && F::Read(input, tag.type, message.*F::kMember)) || ...);
    });
  }

  static void Merge(auto& into, const auto& from) { (F::Merge(into.*F::kMember, from.*F::kMember), ...); }

  static bool Equal(const auto& left, const auto& right) { return ((left.*F::kMember == right.*F::kMember) && ...); }

  // Starts from 1, so a message with all fields at their defaults hashes to 1. Field numbers play
  // no part: two integer fields holding 5 and 3 give 1 ^ 5 ^ 3 = 7, and so do 3 and 5. Equal
  // messages still hash alike.
  static std::uint32_t Hash(const auto& message) { return (1U ^ ... ^ F::Hash(message.*F::kMember)); }
};

// For each message: a FieldList with a static Descriptor().
template <class T>
struct Schema;

template <class T>
const T& Derived(const Message<T>& message) {
  // Valid only because GeneratedMessage requires T to derive from Message<T>; the object must
  // really be a T.
  return static_cast<const T&>(message);
}

template <class T>
T MessageParser<T>::ParseFrom(ByteView bytes) const {
  Input input = InputOver(bytes);
  return ParseFrom(input);
}

template <class T>
T MessageParser<T>::ParseFrom(Input& input) const {
  T message;
  message.MergeFrom(input);
  return message;
}

template <class T>
T MessageParser<T>::ParseJson(std::string_view json) const {
  // The temporary bytes live until the full expression ends, so the view of them stays valid
  // throughout the parse.
  return ParseFrom(JsonToWire(*T::Descriptor(), json));
}

template <class T>
const google::protobuf::Descriptor* Message<T>::Descriptor() {
  return Schema<T>::Descriptor();
}

template <class T>
T Message<T>::Clone() const {
  return Derived(*this);
}

template <class T>
bool Message<T>::Equals(const T& other) const {
  return Schema<T>::Equal(Derived(*this), other);
}

template <class T>
std::int32_t Message<T>::GetHashCode() const {
  return static_cast<std::int32_t>(Schema<T>::Hash(Derived(*this)));
}

template <class T>
std::string Message<T>::ToString() const {
  return WireToJson(*Descriptor(), ToByteArray());
}

template <class T>
std::int32_t Message<T>::CalculateSize() const {
  const std::size_t size = WireCounter::Measure([&](auto& counter) { Schema<T>::Write(counter, Derived(*this)); });
  // Checked before the cast, which would otherwise wrap a size above 2147483647 to a wrong value.
  if (!std::in_range<std::int32_t>(size)) throw std::length_error("A message cannot be longer than 2 GiB");
  return static_cast<std::int32_t>(size);
}

template <class T>
Bytes Message<T>::ToByteArray() const {
  Bytes bytes(static_cast<std::size_t>(CalculateSize()));
  WriteToArray(bytes.data());
  return bytes;
}

template <class T>
void Message<T>::WriteTo(google::protobuf::io::CodedOutputStream& output) const {
  // Encoding into a buffer first means that a message over the limit throws before the stream has
  // received anything.
  const Bytes bytes = ToByteArray();
  if (!bytes.empty()) output.WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}

template <class T>
std::uint8_t* Message<T>::WriteToArray(std::uint8_t* out) const {
  WireWriter writer(out);
  Schema<T>::Write(writer, Derived(*this));
  return writer.end();
}

template <class T>
void Message<T>::MergeFrom(const T& other) {
  if (&other == this) return MergeFrom(Clone());  // A list cannot be appended to itself while it grows.
  Schema<T>::Merge(static_cast<T&>(*this), other);
}

template <class T>
void Message<T>::MergeFrom(Input& input) {
  Schema<T>::Read(input, static_cast<T&>(*this));
}

}  // namespace storyshell::proto
