#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/color.h"

namespace storyshell {

// A corner of a graphic's mesh, in canvas units: x runs to the right and y upward.
struct Vertex {
  glm::vec3 position{0, 0, 0};
  glm::vec3 normal{0, 0, -1};
  glm::vec4 tangent{1, 0, 0, -1};
  ColorBytes color{255, 255, 255, 255};
  glm::vec4 uv0{0};
  glm::vec4 uv1{0};
  glm::vec4 uv2{0};
  glm::vec4 uv3{0};

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// Three vertices to a triangle and six to a quad, in drawing order.
using TriangleList = std::vector<Vertex>;

}  // namespace storyshell
