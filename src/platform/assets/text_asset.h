#pragma once

#include <string>
#include <utility>

#include "platform/assets/asset.h"
#include "platform/bytes.h"
#include "platform/text/text.h"

namespace storyshell {

// Any file's bytes, which can also be read as text.
struct TextAsset : Asset {
  explicit TextAsset(Bytes content) : bytes(std::move(content)) {}

  std::string text() const { return DecodeText(bytes); }

  Bytes bytes;
};

}  // namespace storyshell
