#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/proto/parse_error.h"

// Declared only: code that needs neither streams nor descriptors compiles without libprotobuf's headers.
namespace google::protobuf {
class Descriptor;
class FileDescriptor;
namespace io {
class CodedInputStream;
class CodedOutputStream;
}  // namespace io
}  // namespace google::protobuf

namespace storyshell::proto {

// The value of a `bytes` field. No two messages share one, so it needs no immutable type of its own.
using ByteString = Bytes;

template <class T>
struct Message;

template <class T>
concept GeneratedMessage = std::derived_from<T, Message<T>>;

// Makes new messages. Every operation throws ParseError for malformed input.
template <class T>
struct MessageParser {
  [[nodiscard]] T ParseFrom(ByteView bytes) const;
  [[nodiscard]] T ParseFrom(google::protobuf::io::CodedInputStream& input) const;

  // Reads the proto3 JSON mapping. A member that names no field is an error.
  [[nodiscard]] T ParseJson(std::string_view json) const;
};

// The operations of the generated message T. T is an aggregate with a public member for each field, so
// `HeartbeatReq{.PingId = 5}` makes one and a copy is deep. Its texts must be UTF-8: a reader refuses any other.
// One thread at a time uses a message; the static members may be used from any.
template <class T>
struct Message {
  static constexpr MessageParser<T> Parser{};

  // Built on first use and never destroyed.
  static const google::protobuf::Descriptor* Descriptor();

  [[nodiscard]] T Clone() const;

  // Lists are compared in order, maps in any order.
  [[nodiscard]] bool Equals(const T& other) const;
  // Messages of different classes differ, whatever their fields hold.
  [[nodiscard]] bool Equals(const GeneratedMessage auto& /*other*/) const { return false; }
  friend bool operator==(const T& left, const T& right) { return left.Equals(right); }
  [[nodiscard]] std::int32_t GetHashCode() const;

  // The proto3 JSON mapping of the fields that are not at their default, under their names in the schema.
  [[nodiscard]] std::string ToString() const;

  // The length of the encoding. Throws std::length_error past the format's limit of 2 GiB, as does writing.
  [[nodiscard]] std::int32_t CalculateSize() const;

  // The encoding has the fields that are not at their default in the order of their numbers, and the entries of a map
  // in the order in which their keys were first added. It has no length prefix.
  [[nodiscard]] Bytes ToByteArray() const;
  void WriteTo(google::protobuf::io::CodedOutputStream& output) const;
  // `out` must have room for CalculateSize() bytes. Returns the end of what was written.
  std::uint8_t* WriteToArray(std::uint8_t* out) const;

  // Takes each value of `other` that is not at its default, appends its lists and stores its map entries.
  void MergeFrom(const T& other);

  // Reads fields up to the end or the current limit of `input`, and drops those that the schema does not declare.
  // Throws ParseError for malformed input; the fields read whole before the error stay set.
  void MergeFrom(google::protobuf::io::CodedInputStream& input);
};

}  // namespace storyshell::proto

template <storyshell::proto::GeneratedMessage T>
struct std::hash<T> {
  std::size_t operator()(const T& message) const { return static_cast<std::uint32_t>(message.GetHashCode()); }
};
