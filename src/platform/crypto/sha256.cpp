/*
 * Computes SHA-256 through OpenSSL, in one call for a whole buffer or through a context that
 * Update feeds and Hex finishes. Both ways end in HexOf, so the same bytes give the same text
 * however they were split.
 */
#include "platform/crypto/sha256.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include <fmt/format.h>

namespace storyshell {
namespace {

using Digest = std::array<std::uint8_t, SHA256_DIGEST_LENGTH>;

void Require(bool outcome) {
  if (!outcome) throw std::runtime_error("SHA-256 is not available");
}

// Two digits a byte keep leading zeros: 10 becomes "0a".
std::string HexOf(const Digest& digest) { return fmt::format("{:02x}", fmt::join(digest, "")); }

}  // namespace

std::string Sha256Hex(ByteView bytes) {
  Digest digest{};
  Require(SHA256(bytes.data(), bytes.size(), digest.data()) != nullptr);
  return HexOf(digest);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  Require(context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1);
}

void Sha256::Update(ByteView piece) { Require(EVP_DigestUpdate(context_.get(), piece.data(), piece.size()) == 1); }

std::string Sha256::Hex() {
  Digest digest{};
  Require(EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr) == 1);
  return HexOf(digest);
}

}  // namespace storyshell
