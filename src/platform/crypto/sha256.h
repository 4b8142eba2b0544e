#pragma once

#include <memory>
#include <string>

#include "platform/bytes.h"

struct evp_md_ctx_st;

namespace storyshell {

// The digest as 64 lower-case hexadecimal digits. Any thread.
std::string Sha256Hex(ByteView bytes);

// The same for bytes that arrive in pieces. One thread at a time.
class Sha256 {
 public:
  Sha256();

  void Update(ByteView piece);
  // Once, after the last piece.
  std::string Hex();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

}  // namespace storyshell
