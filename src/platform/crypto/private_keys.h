#pragma once

#include <cstddef>
#include <optional>

#include "platform/bytes.h"

namespace storyshell {

// The most text after an armour line that is read as the block's body: enough for an RSA key of 16,384 bits with a
// line end of two escaped characters each.
inline constexpr std::size_t kLongestPemPrivateKey = std::size_t{32} << 10;

// Looks for a private key in PEM form in a file, given whole or in pieces. A file holds one when it has an armour line
// "-----BEGIN ... PRIVATE KEY-----" followed by a body, with or without its "-----END" line, that holds a key: the
// ASN.1 of a PKCS #8 key, plain or encrypted, or of an RSA, DSA or EC key in its own form (the elements that tell them
// apart, and the lengths of the rest); an OpenSSH key; or, under a header that says the key is encrypted, any bytes
// written as lines of Base64.
// The body holds the whole key, or at least its first 48 bytes (one line of 64 characters). What stands around the
// body's Base64 is left out: indents, marks such as "# " or "> " (or a patch's "+" before each line), quotes, "+"
// between strings, escapes as in JSON (to
// any depth) or in C, character references as in XML, codes such as Pascal's #10, tags such as <br>. The file may be
// UTF-8 or any text with ASCII letters, also with NUL bytes, or UTF-16 in either byte order, with or without its byte
// order mark. An armour line alone, as in a program's constants or a note, is no key; nor is a block that compiled code
// embeds, an ELF file or an ar archive, such as the self-test keys of a TLS library, which are no key that a publisher
// is about to leak. Each byte is looked at a bounded number of times. One thread at a time.
class PemPrivateKeyFinder {
 public:
  // The file's next bytes: whether those so far hold a key. The first piece holds at least the file's first 8 bytes, or
  // all of it; each is searched with the last 64 KiB of those before, so pieces of a MiB or more keep the work linear.
  bool Search(ByteView piece);

 private:
  Bytes window_;                  // the end of the pieces before, then the piece
  std::optional<bool> compiled_;  // known from the first piece
  bool found_ = false;
};

// PemPrivateKeyFinder for a whole file. Any thread.
bool HoldsPemPrivateKey(ByteView content);

}  // namespace storyshell
