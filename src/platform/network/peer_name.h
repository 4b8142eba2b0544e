#pragma once

#include <string>
#include <string_view>

struct x509_st;

namespace storyshell {

// The form in which a certificate names `host`: an IP address as it stands (without an IPv6 address's brackets), a
// domain name in lower-case A-labels, so that "Güod.test" becomes "xn--god-hoa.test". Throws std::invalid_argument for
// a name that IDNA refuses.
std::string CertifiedForm(std::string_view host);

// The one host-name rule of every TLS client here. Throws std::runtime_error unless `certificate` names `host`: an IP
// address only by an iPAddress entry, never by the subject's CN; a domain name, in its certified form, by a dNSName
// entry (by the CN only when there is none), where "*" stands for the whole left-most label alone.
void RequireNamed(const x509_st* certificate, std::string_view host);

}  // namespace storyshell
