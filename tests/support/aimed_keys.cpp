#include "tests/support/aimed_keys.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace storyshell {
namespace {

// The standard library's hash of a text is a multiply-and-shift mix of its 8-byte blocks with a fixed seed. Each step
// can be undone: the multiplier is odd, and a shift by 47 undoes itself.
constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995;
constexpr std::uint64_t kSeed = 0xc70f6907;
constexpr std::size_t kLength = 16;

constexpr std::uint64_t InverseOf(std::uint64_t odd) {
  std::uint64_t inverse = odd;  // Newton's step doubles the correct low bits, from 3 to past 64.
  for (int step = 0; step < 5; ++step) inverse *= 2 - (odd * inverse);
  return inverse;
}
constexpr std::uint64_t kInverse = InverseOf(kMultiplier);
static_assert(kMultiplier * kInverse == 1);

constexpr std::uint64_t ShiftMix(std::uint64_t value) { return value ^ (value >> 47); }
constexpr std::uint64_t Mix(std::uint64_t block) { return ShiftMix(block * kMultiplier) * kMultiplier; }
constexpr std::uint64_t Unmix(std::uint64_t mixed) { return ShiftMix(mixed * kInverse) * kInverse; }

// Every byte from 0x20 to 0x7e: below 0x80, reaching it when 0x60 is added, and not when 1 is.
bool IsPrintable(std::uint64_t block) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  return (block & kHigh) == 0 && ((block + 0x6060606060606060) & kHigh) == kHigh &&
         ((block + 0x0101010101010101) & kHigh) == 0;
}

// The printable block after `block`, counting with its first character as the lowest digit.
std::uint64_t NextPrintable(std::uint64_t block) {
  for (int shift = 0;; shift += 8) {
    if (((block >> shift) & 0xff) < 0x7e) return block + (std::uint64_t{1} << shift);
    block -= std::uint64_t{0x7e - 0x20} << shift;
  }
}

}  // namespace

std::vector<std::string> KeysOfOneStandardHash(int count) {
  // The state after the length and two blocks decides the hash; every key is steered to this one.
  constexpr std::uint64_t kStart = kSeed ^ (kLength * kMultiplier);
  constexpr std::uint64_t kAimed = 0x5a5a5a5a5a5a5a5a;
  std::vector<std::string> keys;
  for (std::uint64_t first = 0x2020202020202020; std::ssize(keys) < count; first = NextPrintable(first)) {
    const std::uint64_t second = Unmix((kAimed * kInverse) ^ ((kStart ^ Mix(first)) * kMultiplier));
    if (!IsPrintable(second)) continue;
    std::string& key = keys.emplace_back(kLength, ' ');
    std::memcpy(key.data(), &first, sizeof first);
    std::memcpy(key.data() + sizeof first, &second, sizeof second);
  }
  const std::hash<std::string_view> hash;
  for (const std::string& key : keys) {
    if (hash(key) != hash(keys.front())) throw std::logic_error("these keys are not made for this standard library");
  }
  return keys;
}

}  // namespace storyshell
