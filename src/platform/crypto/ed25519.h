#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/bytes.h"

struct evp_pkey_st;

// Ed25519 signatures (RFC 8032). Any thread.
namespace storyshell {

// A private key. Copies share it.
class SigningKey {
 public:
  static SigningKey Generate();
  // Throws std::invalid_argument unless `pem` holds an Ed25519 private key without a pass phrase.
  static SigningKey FromPem(std::string_view pem);

  std::string ToPem() const;
  Bytes PublicKey() const;
  Bytes Sign(ByteView message) const;

 private:
  explicit SigningKey(evp_pkey_st* owned);

  std::shared_ptr<evp_pkey_st> key_;
};

// Throws std::invalid_argument when `public_key` is not 32 bytes long.
bool VerifySignature(ByteView public_key, ByteView message, ByteView signature);

}  // namespace storyshell
