#pragma once

#include <string>
#include <string_view>

struct x509_st;

namespace storyshell {

// The form in which a name lookup takes `host`. An IP address, or a name of ASCII characters alone, stands as it is, in
// lower case: DNS takes "r4---sn-abc.example.com" and "a_b.test", which IDNA would refuse. An IPv6 address loses its
// brackets. Only a name with other characters goes to its A-labels, so that "Güod.test" becomes "xn--god-hoa.test", by
// the conversion that the HTTP client's transport makes: UTS #46 without the transitional mappings, and with them
// where that refuses the name. A final dot stays. Throws std::invalid_argument for a name that neither takes.
std::string LookupForm(std::string_view host);

// The form in which a certificate names `host`: its lookup form without a final dot, since "game.test." names the same
// host as "game.test".
std::string CertifiedForm(std::string_view host);

// The one host-name rule of every TLS client here. Throws std::runtime_error unless `certificate` names `host`: an IP
// address only by an iPAddress entry, never by the subject's CN; a domain name, in its certified form, by a dNSName
// entry (by the CN only when there is none), where "*" stands for the whole left-most label alone.
void RequireNamed(const x509_st* certificate, std::string_view host);

}  // namespace storyshell
