#pragma once

#include <cstddef>
#include <string_view>

namespace storyshell {

// The longest PEM block that HoldsPemPrivateKey looks at: enough for an RSA key of 16,384 bits with a line end of two
// escaped characters each.
inline constexpr std::size_t kLongestPemPrivateKey = std::size_t{32} << 10;

// Whether `text` is text as HoldsPemPrivateKey asks: it holds no NUL byte. UTF-8, Latin-1 and the like are text;
// UTF-16 and UTF-32, compiled programs and libraries, images and archives are not.
bool IsText(std::string_view text);

// Whether `text` is a key file, or text that holds one, with a private key in PEM form: `text` is text (see IsText),
// and holds an armour line "-----BEGIN ... PRIVATE KEY-----", its "-----END" line within kLongestPemPrivateKey bytes,
// and between them a body that decodes as such a key. The body counts when it is a PKCS #8 key, plain or encrypted,
// an RSA, DSA or EC key in its own form (encrypted, its header says so and it is whole cipher blocks), or an OpenSSH
// key; its lines may be indented, quoted, or joined by "\n" written as two characters, as in a string constant or in
// JSON. An armour line alone, as in a program's constants or a note, is no key; nor is a block that a binary file
// embeds, such as the self-test keys of a TLS library, which are no key that a publisher is about to leak. Any thread.
bool HoldsPemPrivateKey(std::string_view text);

}  // namespace storyshell
