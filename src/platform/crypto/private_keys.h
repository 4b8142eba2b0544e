#pragma once

#include <cstddef>
#include <string_view>

namespace storyshell {

// The longest PEM block that HoldsPemPrivateKey looks at: enough for an RSA key of 16,384 bits with a line end of two
// escaped characters each.
inline constexpr std::size_t kLongestPemPrivateKey = std::size_t{32} << 10;

// Whether `text` holds a private key in PEM form: an armour line "-----BEGIN ... PRIVATE KEY-----", its "-----END"
// line, and between them a body that decodes as such a key. The body counts when it is a PKCS #8 key, plain or
// encrypted, an RSA, DSA or EC key in its own form (encrypted, its header says so and it is whole cipher blocks), or an
// OpenSSH key; its lines may be indented, quoted, or joined by "\n" written as two characters, as in a string constant
// or in JSON. An armour line alone, as in a program's constants or a note, is no key. Any thread.
bool HoldsPemPrivateKey(std::string_view text);

}  // namespace storyshell
