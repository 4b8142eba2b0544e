#pragma once

#include <filesystem>
#include <future>
#include <memory>

struct ssl_ctx_st;
struct x509_store_st;

namespace storyshell {

// Whom a TLS client believes: the system's certificate authorities, and those of one more file. Reading them is slow,
// so it starts with the store, on a thread of its own, while the first connection is still being made; then they serve
// every connection. Made and destroyed on any thread, used by one thread at a time.
class TrustStore {
 public:
  // `ca_file` may be empty.
  explicit TrustStore(std::filesystem::path ca_file);

  // Makes connections of `context` insist on TLS 1.2 or later and on a certificate from these authorities. Checking
  // the host name is left to the caller. Throws when the file cannot be read or holds no certificate; the next call
  // reads it again.
  void Secure(ssl_ctx_st* context);

 private:
  std::filesystem::path ca_file_;
  std::future<std::shared_ptr<x509_store_st>> reading_;  // until Secure takes it
  std::shared_ptr<x509_store_st> authorities_;
};

}  // namespace storyshell
