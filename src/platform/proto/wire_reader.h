#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <google/protobuf/io/coded_stream.h>

#include "platform/bytes.h"
#include "platform/proto/wire_format.h"

// Reading of untrusted input. Every function throws ParseError for malformed input, and none allocates for bytes
// that have not arrived: a length is only a claim.
namespace storyshell::proto {

using Input = google::protobuf::io::CodedInputStream;

// Out of line, to keep the loops that call it small.
[[noreturn]] void ThrowParseError(const char* what);

// A stream over `bytes`, which must outlive it.
Input InputOver(ByteView bytes);

inline std::uint64_t ReadVarint(Input& input) {
  std::uint64_t value = 0;
  if (!input.ReadVarint64(&value)) ThrowParseError("a varint is cut short or too long");
  return value;
}

// The length that opens a record.
inline int ReadLength(Input& input) {
  const std::uint64_t length = ReadVarint(input);
  if (!std::in_range<int>(length)) ThrowParseError("a record is longer than 2 GiB");
  return static_cast<int>(length);
}

// Read one record. `value` is left alone if the record is malformed.
void ReadBlob(Input& input, std::string& value);
void ReadBlob(Input& input, Bytes& value);

// Passes over the field whose tag has just been read.
void SkipField(Input& input, Tag tag);

// Offers each tag up to the end or the limit of `input` to `read_field`, and skips the fields that it declines.
// Flattened, or the loop would pay for a call on every field.
[[gnu::flatten]] void ReadFields(Input& input, const auto& read_field) {
  while (const std::uint32_t code = input.ReadTagNoLastTag()) {
    const Tag tag = Tag::Decode(code);
    if (!read_field(tag)) SkipField(input, tag);
  }
  if (!input.ConsumedEntireMessage()) ThrowParseError("a tag is zero or cut short");
}

// Calls `read_content` with `input` limited to the record that starts here.
void ReadRecord(Input& input, const auto& read_content) {
  const int length = ReadLength(input);
  const int start = input.CurrentPosition();
  const Input::Limit outer = input.PushLimit(length);
  read_content();
  input.PopLimit(outer);
  // The stream stops silently at its own end or at an outer limit, so only the position shows a short record.
  if (input.CurrentPosition() - start != length) ThrowParseError("a record is cut short");
}

}  // namespace storyshell::proto
