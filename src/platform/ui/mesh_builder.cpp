/*
 * Appends vertices to the mesh, turning a rectangle into six of them.
 */
#include "platform/ui/mesh_builder.h"

#include <array>

namespace storyshell {

void MeshBuilder::AddTriangles(std::span<const Vertex> vertices) {
  triangles_.insert(triangles_.end(), vertices.begin(), vertices.end());
}

void MeshBuilder::AddQuad(const Rect& area, ColorBytes color) {
  const Vertex bottom_left{.position{area.min, 0}, .color = color, .uv0{0, 0, 0, 0}};
  const Vertex top_left{.position{area.min.x, area.max.y, 0}, .color = color, .uv0{0, 1, 0, 0}};
  const Vertex top_right{.position{area.max, 0}, .color = color, .uv0{1, 1, 0, 0}};
  const Vertex bottom_right{.position{area.max.x, area.min.y, 0}, .color = color, .uv0{1, 0, 0, 0}};
  // The triangles share the diagonal from bottom left to top right, so those two corners are
  // stored twice. Both triangles run clockwise, seen with y upward.
  AddTriangles(std::array{bottom_left, top_left, top_right, top_right, bottom_right, bottom_left});
}

}  // namespace storyshell
