/*
 * Computes normals by summing the triangles' cross products at their corners and scaling each sum
 * to length 1.
 */
#include "platform/render/mesh.h"

#include <glm/geometric.hpp>

namespace storyshell {

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  for (const auto& [a, b, c] : triangles) {
    // The product is twice the triangle's area long, so large triangles weigh more. at() has
    // checked all three corners before `normals` is indexed.
    const glm::vec3 facing = glm::cross(positions.at(b) - positions.at(a), positions.at(c) - positions.at(a));
    for (const std::uint32_t corner : {a, b, c}) normals[corner] += facing;
  }
  for (glm::vec3& normal : normals) {
    if (const float length = glm::length(normal); length > 0) normal /= length;
  }
}

}  // namespace storyshell
