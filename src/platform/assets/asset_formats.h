#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/assets/texture.h"
#include "platform/bytes.h"

namespace storyshell {

struct DecodedAsset {
  // A texture that the asset still lacks. Textures link to nothing, so links form no cycle.
  struct Link {
    std::string location;
    std::shared_ptr<Texture>* slot;  // inside `asset`
  };

  std::shared_ptr<Asset> asset;
  std::vector<Link> links;
};

// Makes an asset of the type that the extension of `location` stands for, named as the location's last segment; see
// docs/packages.md. Throws std::invalid_argument, naming the location, for bytes that are no such asset. Any thread.
DecodedAsset DecodeAsset(std::string_view location, Bytes bytes);

}  // namespace storyshell
