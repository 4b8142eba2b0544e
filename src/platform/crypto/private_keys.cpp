#include "platform/crypto/private_keys.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/crypto/base64.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";
constexpr std::size_t kLongestLabel = 64;

struct Body {
  Bytes der;
  bool encrypted = false;  // as the old form's header says
};

std::string_view Trimmed(std::string_view line) {
  constexpr std::string_view kAround = " \t\r\"',;\\";
  const auto first = line.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kAround) - first + 1);
}

// The body's bytes, if it is Base64 once headers and what surrounds its lines are left out.
std::optional<Body> Decoded(std::string_view body) {
  std::string lines(body);
  for (std::size_t at = 0; (at = lines.find('\\', at)) != std::string::npos;) {
    if (at + 1 < lines.size() && (lines[at + 1] == 'n' || lines[at + 1] == 'r')) lines.replace(at, 2, "\n");
    ++at;
  }
  Body decoded;
  std::string base64;
  for (std::size_t start = 0; start <= lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string_view line = Trimmed(std::string_view(lines).substr(start, end - start));
    if (line.find(':') != std::string_view::npos) {
      decoded.encrypted = decoded.encrypted || (line.starts_with("Proc-Type:") && line.ends_with("ENCRYPTED"));
    } else {
      base64 += line;
    }
    start = end + 1;
  }
  try {
    decoded.der = DecodeBase64(base64);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  return decoded;
}

bool IsPrivateKey(std::string_view label, const Body& body) {
  if (body.der.empty()) return false;
  if (label == "OPENSSH") return AsText(body.der).starts_with(std::string_view("openssh-key-v1\0", 15));
  if (body.encrypted) return body.der.size() % 8 == 0;
  const auto* start = body.der.data();
  const auto length = static_cast<long>(body.der.size());
  bool key = false;
  if (label == "ENCRYPTED") {
    X509_SIG* sealed = d2i_X509_SIG(nullptr, &start, length);
    key = sealed != nullptr;
    X509_SIG_free(sealed);
  } else {
    EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &start, length);
    key = pkey != nullptr;
    EVP_PKEY_free(pkey);
  }
  ERR_clear_error();  // a leftover would be taken for a failure of some later TLS call
  return key;
}

}  // namespace

bool IsText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

bool HoldsPemPrivateKey(std::string_view text) {
  constexpr std::string_view kSuffix = "PRIVATE KEY";
  if (!IsText(text)) return false;
  for (auto at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
    const std::string_view after = text.substr(at + kBegin.size());
    const auto label_end = after.substr(0, kLongestLabel).find(kDashes);
    if (label_end == std::string_view::npos) continue;
    const std::string_view label = after.substr(0, label_end);
    if (!label.ends_with(kSuffix)) continue;
    const std::string_view rest = after.substr(label_end + kDashes.size(), kLongestPemPrivateKey);
    const auto body_end = rest.find(Concat("-----END ", label, kDashes));
    if (body_end == std::string_view::npos) continue;
    const std::string_view kind = Trimmed(label.substr(0, label.size() - kSuffix.size()));
    if (const auto body = Decoded(rest.substr(0, body_end)); body && IsPrivateKey(kind, *body)) return true;
  }
  return false;
}

}  // namespace storyshell
