#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/crypto/aes.h"
#include "platform/text/text.h"

namespace storyshell {

// The cipher of the game server's HTTP API. The key is the text's bytes as they stand; the IV text is cut, or filled
// with "0", to 16 characters. A failure is logged as an error and gives null.
class AESCryptor {
 public:
  static std::optional<Bytes> Encrypt(ByteView content, std::string_view keySeed, const NullableText& iv);
  static std::optional<Bytes> Decrypt(ByteView content, std::string_view keySeed, const NullableText& iv);

 private:
  static AesCbc CreateAes(std::string_view key, const NullableText& ivParameter);
  static std::string CreateIV(const NullableText& ivParameter);
};

}  // namespace storyshell
