#pragma once

#include <cstdint>

namespace storyshell::proto {

enum class WireType : std::uint8_t {
  kVarint = 0,
  kFixed64 = 1,
  kRecord = 2,  // A length, then that many bytes.
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

// What precedes each field on the wire.
struct Tag {
  static constexpr Tag Decode(std::uint32_t code) { return {code >> 3, static_cast<WireType>(code & 7)}; }
  [[nodiscard]] constexpr std::uint32_t Encode() const { return number << 3 | static_cast<std::uint32_t>(type); }

  bool operator==(const Tag&) const = default;

  std::uint32_t number;
  WireType type;
};

}  // namespace storyshell::proto
