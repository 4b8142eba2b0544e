/*
 * Encrypts and decrypts whole buffers through OpenSSL's EVP interface. The constructor checks and
 * copies the key and IV, so Transform, which serves both directions, can pick the cipher by key
 * length alone. Each call builds its own context and starts again from the stored IV, so calls
 * share no changing state.
 */
#include "platform/crypto/aes.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace storyshell {
namespace {

constexpr std::size_t kBlockSize = 16;

const EVP_CIPHER* CipherFor(std::size_t key_size) {
  switch (key_size) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

}  // namespace

AesCbc::AesCbc(ByteView key, ByteView iv) : key_(key.begin(), key.end()), iv_(iv.begin(), iv.end()) {
  if (!CipherFor(key.size())) throw std::invalid_argument("an AES key must have 16, 24 or 32 bytes");
  if (iv.size() != kBlockSize) throw std::invalid_argument("an AES initialisation vector must have 16 bytes");
}

Bytes AesCbc::Transform(ByteView input, bool encrypt) const {
  // Keeps both the input length and body + tail within OpenSSL's int.
  if (input.size() > INT_MAX - kBlockSize) throw std::invalid_argument("too many bytes for the cipher");
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                &EVP_CIPHER_CTX_free);
  // Padding adds 1 to 16 bytes: 15 bytes encrypt to 16, and 16 to 32.
  Bytes output(input.size() + kBlockSize);
  int body = 0;
  int tail = 0;
  if (!context ||
      !EVP_CipherInit_ex(context.get(), CipherFor(key_.size()), nullptr, key_.data(), iv_.data(), encrypt ? 1 : 0) ||
      !EVP_CipherUpdate(context.get(), output.data(), &body, input.data(), static_cast<int>(input.size())) ||
      !EVP_CipherFinal_ex(context.get(), output.data() + body, &tail)) {
    // The error queue belongs to the thread and would outlast this call.
    ERR_clear_error();
    throw std::invalid_argument(encrypt ? "the data cannot be encrypted" : "the data does not decrypt under this key");
  }
  output.resize(body + tail);
  return output;
}

}  // namespace storyshell
