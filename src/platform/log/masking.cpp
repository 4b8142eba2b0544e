#include "platform/log/masking.h"

#include <utf8.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/log/name_finder.h"
#include "platform/log/reading.h"
#include "platform/log/remembered_secrets.h"

namespace storyshell {
namespace {

constexpr std::size_t kVisibleCharacters = 4;

// Readings one level at a time: enough for a URL in a URL in a URL in JSON. Without a limit, "%252525..." would take
// quadratic time. Deeper escapes are read in one more reading, with every escape decoded.
constexpr int kMostDecodings = 4;

// The length of the character that `text` begins with: a valid UTF-8 sequence, or else a byte by itself, so that every
// byte of a secret is counted, be it text or not.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  return length > 1 && text.size() >= length && utf8::is_valid(text.begin(), text.begin() + length) ? length : 1;
}

// Masks whatever is a secret in any reading, so that no way of escaping a line needs a rule of its own.
// Besides the line, it holds at most two readings at a time, each with its origins, and a bit for each byte.
std::string MaskNamedSecrets(std::string line) {
  std::vector<bool> is_secret(line.size());
  {
    Reading reading(line);
    const std::shared_ptr<const RememberedForms> remembered = RememberedForms::Now();
    const auto find = [&] {
      MarkNamedSecrets(reading, is_secret);
      remembered->Mark(reading, is_secret);
    };
    find();
    int decodings = 0;
    while (decodings < kMostDecodings && reading.Decode()) {
      ++decodings;
      find();
    }
    if (decodings == kMostDecodings && reading.DecodeAll()) find();
  }
  if (std::ranges::find(is_secret, true) == is_secret.end()) return line;

  std::string masked;
  masked.reserve(line.size());
  for (std::size_t first = 0, end = 0; first < line.size(); first = end) {
    while (end < line.size() && is_secret[end] == is_secret[first]) ++end;
    const std::string_view run = std::string_view(line).substr(first, end - first);
    masked += is_secret[first] ? Mask(run) : run;
  }
  return masked;
}

}  // namespace

std::string Mask(std::string_view secret) {
  std::size_t characters = 0;
  for (std::string_view rest = secret; !rest.empty(); rest.remove_prefix(CharacterLength(rest))) ++characters;
  std::string masked;
  for (; characters > kVisibleCharacters; --characters) {
    masked += '*';
    secret.remove_prefix(CharacterLength(secret));
  }
  return masked.append(secret);
}

std::string MaskIfSecret(std::string_view name, std::string text) {
  return IsSecretName(name) ? Mask(text) : std::move(text);
}

std::string MaskSecrets(std::string line) { return MaskNamedSecrets(std::move(line)); }

}  // namespace storyshell
