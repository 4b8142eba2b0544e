/*
 * Creates, loads, writes and uses Ed25519 keys through OpenSSL, whose objects are held by smart
 * pointers that free them on failure too. Succeeded reports an outcome as a bool, and Require
 * turns a failed one into std::runtime_error. A PEM text that does not load is
 * std::invalid_argument instead, and a signature that does not match is a plain false.
 */
#include "platform/crypto/ed25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace storyshell {
namespace {

constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

using Buffer = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Also empties the thread's error queue, where a leftover would be taken for a failure of some later TLS call.
bool Succeeded(bool outcome) {
  ERR_clear_error();
  return outcome;
}

void Require(bool outcome) {
  if (!Succeeded(outcome)) throw std::runtime_error("an Ed25519 operation failed");
}

// Without a callback OpenSSL would ask for the pass phrase on the terminal; -1 makes an encrypted
// key fail to load.
int NoPassPhrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*context*/) { return -1; }

}  // namespace

// A null from a failed key generation ends here as an exception.
SigningKey::SigningKey(EVP_PKEY* owned) : key_(owned, &EVP_PKEY_free) { Require(owned != nullptr); }

SigningKey SigningKey::Generate() { return SigningKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

SigningKey SigningKey::FromPem(std::string_view pem) {
  const Buffer buffer(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  Key key(buffer ? PEM_read_bio_PrivateKey(buffer.get(), nullptr, &NoPassPhrase, nullptr) : nullptr, &EVP_PKEY_free);
  // A key of another type, such as RSA, parses well and is refused only by the second test.
  if (!Succeeded(key && EVP_PKEY_is_a(key.get(), "ED25519"))) {
    throw std::invalid_argument("the key is not an Ed25519 private key in PEM form without a pass phrase");
  }
  // release() leaves a single owner; with get() the key would be freed twice.
  return SigningKey(key.release());
}

std::string SigningKey::ToPem() const {
  const Buffer buffer(BIO_new(BIO_s_mem()), &BIO_free);
  // The null cipher writes the key unencrypted, as FromPem needs it.
  Require(buffer && PEM_write_bio_PrivateKey(buffer.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
  char* text = nullptr;
  const auto size = static_cast<std::size_t>(BIO_get_mem_data(buffer.get(), &text));
  // Copies the text, which lies in the buffer's own memory and goes with it.
  return {text, size};
}

Bytes SigningKey::PublicKey() const {
  Bytes public_key(kPublicKeyBytes);
  std::size_t size = public_key.size();
  Require(EVP_PKEY_get_raw_public_key(key_.get(), public_key.data(), &size) == 1);
  return public_key;
}

Bytes SigningKey::Sign(ByteView message) const {
  const Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Bytes signature(kSignatureBytes);
  std::size_t size = signature.size();
  // Ed25519 does its own hashing, so no digest is named and the message is signed in one call.
  Require(context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) == 1 &&
          EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) == 1);
  return signature;
}

bool VerifySignature(ByteView public_key, ByteView message, ByteView signature) {
  if (public_key.size() != kPublicKeyBytes) throw std::invalid_argument("an Ed25519 public key is 32 bytes long");
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
                &EVP_PKEY_free);
  const Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Require(key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1);
  // Only 1 is a match; 0 and negative results both become false.
  return Succeeded(
      EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1);
}

}  // namespace storyshell
