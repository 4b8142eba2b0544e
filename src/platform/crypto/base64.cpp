#include "platform/crypto/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace storyshell {
namespace {

// OpenSSL counts in int, and encoding adds a third.
constexpr std::size_t kLongestInput = INT_MAX / 2;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// No early exit, so that the loop runs many bytes at a time.
bool AllInAlphabet(std::string_view text) {
  unsigned char foreign = 0;
  for (const unsigned char c : AsBytes(text)) {
    const bool letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    const bool digit_or_slash = static_cast<unsigned char>(c - '/') < 11;
    foreign |= static_cast<unsigned char>(!letter && !digit_or_slash && c != '+');
  }
  return foreign == 0;
}

std::size_t PaddingOf(std::string_view text) {
  if (text.ends_with("==")) return 2;
  return text.ends_with('=') ? 1 : 0;
}

// OpenSSL's decoder accepts padding in the middle and more, so the text is checked here.
bool IsBase64(std::string_view text) {
  return text.size() % 4 == 0 && text.size() <= kLongestInput &&
         AllInAlphabet(text.substr(0, text.size() - PaddingOf(text)));
}

}  // namespace

std::string EncodeBase64(ByteView bytes) {
  if (bytes.size() > kLongestInput) throw std::length_error("too many bytes for Base64");
  // OpenSSL also writes a NUL, onto the one that ends the string.
  std::string text((bytes.size() + 2) / 3 * 4, '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  return text;
}

Bytes DecodeBase64(std::string_view text) {
  std::string without_spaces;
  if (!IsBase64(text)) {
    std::ranges::remove_copy_if(text, std::back_inserter(without_spaces), IsSpace);
    text = without_spaces;
    if (!IsBase64(text)) throw std::invalid_argument("the text is not valid Base64");
  }
  if (text.empty()) return {};
  Bytes bytes(text.size() / 4 * 3);
  EVP_DecodeBlock(bytes.data(), AsBytes(text).data(), static_cast<int>(text.size()));
  bytes.resize(bytes.size() - PaddingOf(text));
  return bytes;
}

}  // namespace storyshell
