/*
 * Encrypts and decrypts byte sequences with AES in CBC mode, building a new cipher from the key
 * text and the IV text for each call. Failures are logged and come back as an empty optional.
 */
#include "net/aes_cryptor.h"

#include "bootstrap/logger.h"

namespace storyshell {
namespace {

// Building the cipher happens inside `transform`, so an unusable key is caught here too.
std::optional<Bytes> NullOnFailure(auto transform) {
  try {
    return transform();
  } catch (const std::exception& error) {
    Logger::LogError(error.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<Bytes> AESCryptor::Encrypt(ByteView content, std::string_view keySeed, const NullableText& iv) {
  return NullOnFailure([&] { return CreateAes(keySeed, iv).Encrypt(content); });
}

std::optional<Bytes> AESCryptor::Decrypt(ByteView content, std::string_view keySeed, const NullableText& iv) {
  return NullOnFailure([&] { return CreateAes(keySeed, iv).Decrypt(content); });
}

AesCbc AESCryptor::CreateAes(std::string_view key, const NullableText& ivParameter) {
  return {AsBytes(key), AsBytes(CreateIV(ivParameter))};
}

std::string AESCryptor::CreateIV(const NullableText& ivParameter) {
  constexpr std::size_t kLength = 16;
  std::u16string iv = ToUtf16(ivParameter.value_or(""));
  // Pads with the character '0', not with zero bytes, and cuts longer text: "abc" becomes "abc"
  // followed by thirteen '0' characters. Both sides must pad alike to decrypt.
  iv.resize(kLength, u'0');
  return ToUtf8(iv);
}

}  // namespace storyshell
