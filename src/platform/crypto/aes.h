#pragma once

#include "platform/bytes.h"

namespace storyshell {

// AES in CBC mode with PKCS #7 padding. Any thread. Every failure throws std::invalid_argument.
class AesCbc {
 public:
  // A key of 16, 24 or 32 bytes and an IV of 16.
  AesCbc(ByteView key, ByteView iv);

  Bytes Encrypt(ByteView plaintext) const { return Transform(plaintext, /*encrypt=*/true); }
  Bytes Decrypt(ByteView ciphertext) const { return Transform(ciphertext, /*encrypt=*/false); }

 private:
  Bytes Transform(ByteView input, bool encrypt) const;

  Bytes key_;
  Bytes iv_;
};

}  // namespace storyshell
