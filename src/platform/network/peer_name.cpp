#include "platform/network/peer_name.h"

#include <arpa/inet.h>
#include <idn2.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/text/concat.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

bool IsIpAddress(const std::string& host) {
  std::array<unsigned char, sizeof(in6_addr)> address{};
  return inet_pton(AF_INET, host.c_str(), address.data()) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address.data()) == 1;
}

// `name` in A-labels by UTS #46: without the transitional mappings, and with them where that refuses the name.
std::string ToALabels(const std::string& name) {
  const auto convert = [&](int flags, std::string* converted) {
    char* output = nullptr;
    const int error = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(name.c_str()),
                                     reinterpret_cast<std::uint8_t**>(&output), flags);
    const std::unique_ptr<char, decltype(&std::free)> owned(output, std::free);
    if (error == IDN2_OK) *converted = output;
    return error;
  };
  std::string converted;
  const int error = convert(IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, &converted);
  if (error != IDN2_OK && convert(IDN2_NFC_INPUT | IDN2_TRANSITIONAL, &converted) != IDN2_OK) {
    throw std::invalid_argument(Concat("not a valid host name: ", idn2_strerror(error)));
  }
  return converted;
}

[[noreturn]] void Refuse(std::string_view why) { throw std::runtime_error(Concat("certificate refused: ", why)); }

}  // namespace

std::string LookupForm(std::string_view host) {
  const std::string_view given = Trim(host, "[]");
  const std::string name = IsAscii(given) ? ToLowerAscii(given) : ToALabels(std::string(given));
  // Only the root's label, after a final dot, is empty; and so a certified form is its own.
  if (name.empty() || name.starts_with('.') || name.find("..") != std::string::npos) {
    throw std::invalid_argument("not a valid host name: a label is empty");
  }
  return name;
}

std::string CertifiedForm(std::string_view host) {
  std::string name = LookupForm(host);
  if (name.ends_with('.')) name.pop_back();
  return name;
}

void RequireNamed(const x509_st* certificate, std::string_view host) {
  const std::string name = CertifiedForm(host);
  if (!certificate) Refuse("the server showed none");
  // Both take a certificate they do not change, though they are not declared so.
  auto* subject = const_cast<X509*>(certificate);
  if (IsIpAddress(name)) {
    if (X509_check_ip_asc(subject, name.c_str(), 0) != 1)
      Refuse(X509_verify_cert_error_string(X509_V_ERR_IP_ADDRESS_MISMATCH));
  } else if (X509_check_host(subject, name.data(), name.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) != 1) {
    Refuse(X509_verify_cert_error_string(X509_V_ERR_HOSTNAME_MISMATCH));
  }
}

}  // namespace storyshell
