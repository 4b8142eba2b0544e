#include "platform/network/trust_store.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/text/concat.h"

namespace storyshell {
namespace {

std::shared_ptr<X509_STORE> ReadAuthorities(const std::filesystem::path& ca_file) {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) throw std::bad_alloc();
  if (!ca_file.empty() && !X509_STORE_load_file(store.get(), ca_file.c_str())) {
    ERR_clear_error();
    throw std::runtime_error(Concat("no certificate could be read from the CA file ", ca_file.string()));
  }
  X509_STORE_set_default_paths(store.get());
  // An authority that is listed counts even if it is not a root.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

}  // namespace

TrustStore::TrustStore(std::filesystem::path ca_file)
    : ca_file_(std::move(ca_file)), reading_(std::async(std::launch::async, ReadAuthorities, ca_file_)) {}

void TrustStore::Secure(SSL_CTX* context) {
  if (!authorities_) authorities_ = reading_.valid() ? reading_.get() : ReadAuthorities(ca_file_);
  SSL_CTX_set1_verify_cert_store(context, authorities_.get());
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
}

}  // namespace storyshell
