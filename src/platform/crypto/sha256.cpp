#include "platform/crypto/sha256.h"

#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include <fmt/format.h>

namespace storyshell {

std::string Sha256Hex(ByteView bytes) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  if (!SHA256(bytes.data(), bytes.size(), digest.data())) throw std::runtime_error("SHA-256 is not available");
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

}  // namespace storyshell
