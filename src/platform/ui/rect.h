#pragma once

#include <glm/vec2.hpp>

namespace storyshell {

struct Rect {
  glm::vec2 min;  // bottom left
  glm::vec2 max;  // top right
};

}  // namespace storyshell
