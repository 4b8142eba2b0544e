#include "platform/network/trust_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

// Read as every file of the shell is, so that a pipe or a device named as the CA file is refused rather than waited
// on. Returns how many certificates it added.
int AddAuthoritiesOf(X509_STORE* store, const std::filesystem::path& ca_file) {
  Bytes content;
  try {
    content = ReadFile(ca_file);
  } catch (const std::system_error& error) {
    throw std::runtime_error(Concat("cannot read the CA file: ", error.what()));
  }
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())),
                                                      BIO_free);
  const std::unique_ptr<STACK_OF(X509_INFO), void (*)(STACK_OF(X509_INFO)*)> entries(
      bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr,
      [](STACK_OF(X509_INFO) * list) { sk_X509_INFO_pop_free(list, X509_INFO_free); });
  ERR_clear_error();
  int certificates = 0;
  for (int i = 0; entries && i < sk_X509_INFO_num(entries.get()); ++i) {
    const X509_INFO* entry = sk_X509_INFO_value(entries.get(), i);
    if (entry->x509 && X509_STORE_add_cert(store, entry->x509)) ++certificates;
    if (entry->crl) X509_STORE_add_crl(store, entry->crl);
  }
  ERR_clear_error();
  return certificates;
}

std::shared_ptr<X509_STORE> ReadAuthorities(const std::filesystem::path& ca_file) {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) throw std::bad_alloc();
  if (!ca_file.empty() && AddAuthoritiesOf(store.get(), ca_file) == 0) {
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
