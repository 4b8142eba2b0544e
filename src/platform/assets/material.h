#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/assets/asset.h"
#include "platform/assets/texture.h"

namespace storyshell {

using Color = glm::vec4;  // RGBA, each from 0 to 1

// A shader, by name, and the values of its properties.
struct Material : Asset {
  template <class T>
  using Properties = std::map<std::string, T, std::less<>>;

  struct TextureSlot {
    std::shared_ptr<Texture> texture;
    glm::vec2 offset{0, 0};
    glm::vec2 scale{1, 1};
  };

  std::string shader;
  Properties<Color> colors;
  Properties<int> integers;
  Properties<TextureSlot> textures;
};

}  // namespace storyshell
