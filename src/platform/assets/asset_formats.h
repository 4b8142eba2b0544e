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
// docs/packages.md. Throws std::invalid_argument, naming the location and the reason, for bytes that are no such asset,
// and std::runtime_error when there is not the memory to decode them. Any thread.
DecodedAsset DecodeAsset(std::string_view location, Bytes bytes);

// Whether the asset at `location` is a TextAsset, which any bytes make: DecodeAsset looks at nothing in them.
bool HoldsAnyBytes(std::string_view location);

// Checks `bytes` as DecodeAsset does, throwing as it does, and gives the locations of the textures that the asset
// links to. It keeps nothing, and converts no sound to samples.
std::vector<std::string> CheckAsset(std::string_view location, ByteView bytes);

}  // namespace storyshell
