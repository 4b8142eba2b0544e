/*
 * Computes SipHash over a text and applies it, under a random key, as the hash for containers. The
 * text is absorbed in blocks of eight bytes, then a last block with the remainder and the length,
 * and the four state words are mixed and folded into one.
 */
#include "platform/text/text_hash.h"

#include <bit>
#include <random>

namespace storyshell {
namespace {

struct SipState {
  explicit SipState(SipKey key)
      : v0(key.k0 ^ 0x736f6d6570736575),
        v1(key.k1 ^ 0x646f72616e646f6d),
        v2(key.k0 ^ 0x6c7967656e657261),
        v3(key.k1 ^ 0x7465646279746573) {}

  void Rounds(int count) {
    for (int i = 0; i < count; ++i) {
      v0 += v1;
      v1 = std::rotl(v1, 13) ^ v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16) ^ v2;
      v0 += v3;
      v3 = std::rotl(v3, 21) ^ v0;
      v2 += v1;
      v1 = std::rotl(v1, 17) ^ v2;
      v2 = std::rotl(v2, 32);
    }
  }

  void Absorb(std::uint64_t block, int rounds) {
    v3 ^= block;
    Rounds(rounds);
    v0 ^= block;
  }

  std::uint64_t v0, v1, v2, v3;
};

// Little-endian, as SipHash reads its blocks; the compiler makes one load of it.
std::uint64_t Load(const char* bytes, std::size_t count) {
  std::uint64_t block = 0;
  // Without the cast to unsigned char, a negative char would be sign-extended and set all the
  // higher bits.
  for (std::size_t i = 0; i < count; ++i) block |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return block;
}

SipKey DrawSecret() {
  std::random_device source;  // the system's own source of secrets
  const auto draw = [&source] { return (std::uint64_t{source()} << 32) | source(); };
  return {draw(), draw()};
}

}  // namespace

template <int compression, int finalization>
std::uint64_t SipHash(SipKey key, std::string_view text) noexcept {
  SipState state(key);
  const std::size_t whole = text.size() & ~std::size_t{7};
  for (std::size_t at = 0; at < whole; at += 8) state.Absorb(Load(text.data() + at, 8), compression);
  // Absorbed even when no bytes remain. For 13 bytes, `whole` is 8, the other 5 fill the low
  // bytes, and 13 goes into the top one. Of a longer length only the low eight bits survive the
  // shift.
  const std::uint64_t last = Load(text.data() + whole, text.size() - whole) | (std::uint64_t{text.size()} << 56);
  state.Absorb(last, compression);
  state.v2 ^= 0xff;
  state.Rounds(finalization);
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

// The header declares these two extern, so another pair of round counts needs a line in both
// places to link.
template std::uint64_t SipHash<1, 3>(SipKey, std::string_view) noexcept;
template std::uint64_t SipHash<2, 4>(SipKey, std::string_view) noexcept;

std::size_t TextHash::operator()(std::string_view text) const {
  static const SipKey secret = DrawSecret();
  return SipHash<1, 3>(secret, text);
}

}  // namespace storyshell
