/*
 * Builds record reading and field skipping on a protobuf input stream, whose failed reads become
 * ParseError. Both ReadBlob overloads take their bytes from ReadContent and differ in what they
 * check and copy. SkipField hands a field to SkipNested, which calls itself for the fields inside
 * a group.
 */
#include "platform/proto/wire_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/proto/parse_error.h"
#include "platform/text/text.h"

namespace storyshell::proto {
namespace {

// Bounds the recursion of SkipNested. SkipField starts at depth 0, so 100 groups may be open
// inside one another and the 101st throws.
constexpr int kMaxGroupDepth = 100;

void SkipBytes(Input& input, int count) {
  if (!input.Skip(count)) ThrowParseError("a field is cut short");
}

// The content of a record, valid until the next read. It lies in the stream's own buffer if it is whole there, and is
// otherwise gathered in `spill` as it arrives.
std::string_view ReadContent(Input& input, std::string& spill) {
  const int length = ReadLength(input);
  // A length of 0 never enters the loop and yields the empty `spill`. With 4 of 10 bytes buffered,
  // the first pass spills 4 and leaves 6 missing.
  for (int missing = length; missing > 0;) {
    const void* data = nullptr;
    int available = 0;
    if (!input.GetDirectBufferPointer(&data, &available)) ThrowParseError("a record is cut short");
    const int count = std::min(missing, available);
    const std::string_view piece(static_cast<const char*>(data), static_cast<std::size_t>(count));
    // The skip stays within the buffered bytes, so `piece` remains readable until the next refill.
    SkipBytes(input, count);
    if (count == length) return piece;
    spill += piece;
    missing -= count;
  }
  return spill;
}

void SkipNested(Input& input, Tag tag, int depth) {
  // Codes 1 to 7 are not zero and so pass the loops that read tags, yet they decode to the number
  // 0.
  if (tag.number == 0) ThrowParseError("a tag has the field number 0");
  switch (tag.type) {
    case WireType::kVarint:
      ReadVarint(input);
      return;
    case WireType::kFixed64:
      return SkipBytes(input, sizeof(std::uint64_t));
    case WireType::kFixed32:
      return SkipBytes(input, sizeof(std::uint32_t));
    case WireType::kRecord:
      return SkipBytes(input, ReadLength(input));
    case WireType::kStartGroup:
      if (depth == kMaxGroupDepth) ThrowParseError("groups are nested too deeply");
      while (const std::uint32_t code = input.ReadTagNoLastTag()) {
        const Tag inner = Tag::Decode(code);
        // An end tag with another number is not accepted here: it goes on to SkipNested, which
        // throws for it.
        if (inner == Tag{tag.number, WireType::kEndGroup}) return;
        SkipNested(input, inner, depth + 1);
      }
      ThrowParseError("a group is never closed");
    case WireType::kEndGroup:
      ThrowParseError("a group is closed that is not open");
  }
  // Three bits can also hold 6 and 7, which have no enumerator and end up here.
  ThrowParseError("a tag has an invalid wire type");
}

}  // namespace

void ThrowParseError(const char* what) { throw ParseError(std::string("Malformed message: ") + what); }

Input InputOver(ByteView bytes) {
  if (!std::in_range<int>(bytes.size())) ThrowParseError("it is longer than 2 GiB");
  return Input(bytes.data(), static_cast<int>(bytes.size()));
}

void ReadBlob(Input& input, std::string& value) {
  std::string spill;
  const std::string_view content = ReadContent(input, spill);
  if (!IsValidUtf8(content)) ThrowParseError("a text is not UTF-8");
  // Copies the bytes, since `content` may point into `spill` or the stream's buffer.
  value = content;
}

void ReadBlob(Input& input, Bytes& value) {
  std::string spill;
  value = ToBytes(ReadContent(input, spill));
}

void SkipField(Input& input, Tag tag) { SkipNested(input, tag, 0); }

}  // namespace storyshell::proto
