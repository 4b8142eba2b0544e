#include "platform/log/masking.h"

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

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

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
  std::string masked;
  for (auto left = static_cast<std::size_t>(std::ranges::count_if(secret, StartsCharacter)); left > kVisibleCharacters;
       --left) {
    masked += '*';
    secret = {std::find_if(secret.begin() + 1, secret.end(), StartsCharacter), secret.end()};
  }
  return masked.append(secret);
}

std::string MaskIfSecret(std::string_view name, std::string text) {
  return IsSecretName(name) ? Mask(text) : std::move(text);
}

std::string MaskSecrets(std::string line) { return MaskNamedSecrets(std::move(line)); }

}  // namespace storyshell
