#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace storyshell {

// The shape of a scene object. `uvs` and `normals` have one entry for each position.
struct Mesh {
  // Gives each position the mean direction of the triangles that meet there, or zero if they have no area. A triangle
  // faces the side from which its corners run clockwise. Throws std::out_of_range for a corner that is no position.
  void RecalculateNormals();

  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<glm::vec3> normals;
};

}  // namespace storyshell
