#pragma once

#include <filesystem>
#include <memory>
#include <utility>

struct ssl_ctx_st;
struct x509_store_st;

namespace storyshell {

// Whom a TLS client believes: the system's certificate authorities, and those of one more file. They are read when
// first needed, and then serve every connection. For one thread at a time, and not the main one: reading is slow.
class TrustStore {
 public:
  // `ca_file` may be empty.
  explicit TrustStore(std::filesystem::path ca_file) : ca_file_(std::move(ca_file)) {}

  // Makes connections of `context` insist on TLS 1.2 or later and on a certificate from these authorities. Checking
  // the host name is left to the caller. Throws when the file cannot be read or holds no certificate.
  void Secure(ssl_ctx_st* context);

 private:
  std::filesystem::path ca_file_;
  std::shared_ptr<x509_store_st> authorities_;
};

}  // namespace storyshell
