/*
 * Stores the shadow's settings and, during a rebuild, doubles the mesh so that an offset,
 * recoloured copy is drawn before the graphic.
 */
#include "platform/ui/shadow.h"

#include <cstdint>

namespace storyshell {

void Shadow::SetColor(const Color& color) {
  color_ = color;
  MarkForRebuild();
}

void Shadow::SetDistance(glm::vec2 distance) {
  distance_ = {Clamp(distance.x, -kMostDistance, kMostDistance), Clamp(distance.y, -kMostDistance, kMostDistance)};
  MarkForRebuild();
}

void Shadow::SetUseGraphicAlpha(bool use) {
  use_graphic_alpha_ = use;
  MarkForRebuild();
}

void Shadow::ModifyMesh(MeshBuilder& mesh) {
  // Shared by all shadows so that its memory is reused; two calls must not overlap.
  static TriangleList scratch;
  if (!active()) return;
  mesh.Rewrite(scratch, [this](TriangleList& vertices) { AddShadowCopy(vertices, vertices.size(), distance_); });
}

void Shadow::AddShadowCopy(TriangleList& vertices, std::size_t count, glm::vec2 offset) const {
  const ColorBytes color = ToColorBytes(color_);
  const std::size_t end = vertices.size();
  vertices.reserve(end + count);
  for (std::size_t i = end - count; i < end; ++i) {
    vertices.push_back(vertices[i]);
    // Taken after push_back, since the original must be copied before it is changed.
    Vertex& shadow = vertices[i];
    // With a shadow alpha of 128 and a vertex alpha of 128, 16384 / 255 gives 64.
    const auto alpha = static_cast<std::uint8_t>(use_graphic_alpha_ ? color.a * shadow.color.a / 255 : color.a);
    shadow.position.x += offset.x;
    shadow.position.y += offset.y;
    shadow.color = {color.r, color.g, color.b, alpha};
  }
}

}  // namespace storyshell
