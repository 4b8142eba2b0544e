/*
 * Turns each vertex position into fractions of a bounding box and lets the subclass's Shade pick
 * the colour from them. The box spans the whole list or, when split, one run of ONE_TEXT_VERTEX
 * vertices.
 */
#include "widgets/effects/gradient_effect.h"

#include <algorithm>
#include <span>

#include <glm/common.hpp>

namespace storyshell::OrlwinWorkSpace {
namespace {

// Of at least one vertex.
Rect BoundsOf(std::span<const Vertex> vertices) {
  Rect bounds{vertices.front().position, vertices.front().position};
  for (const Vertex& vertex : vertices) {
    const glm::vec2 point(vertex.position);
    bounds = {glm::min(bounds.min, point), glm::max(bounds.max, point)};
  }
  return bounds;
}

float PlaceBetween(float low, float high, float value, float offset) {
  const float extent = high - low;
  // A flat box counts as 0, which avoids dividing by zero. From 10 to 30, value 20 with offset
  // 0.25 gives 0.5 + 0.25 = 0.75.
  return Clamp((extent > 0 ? (value - low) / extent : 0) + offset, 0, 1);
}

}  // namespace

void GradientEffect::ModifyVertices(TriangleList& verts) {
  // An empty list makes this 0, but then the loop never runs.
  const std::size_t group_size = m_splitTextGradient ? ONE_TEXT_VERTEX : verts.size();
  for (std::size_t first = 0; first < verts.size(); first += group_size) {
    const std::span group = std::span(verts).subspan(first, std::min(group_size, verts.size() - first));
    const auto [low, high] = BoundsOf(group);
    for (Vertex& vertex : group) {
      vertex.color = Shade(vertex.color, {PlaceBetween(low.x, high.x, vertex.position.x, m_gradientOffsetHorizontal),
                                          PlaceBetween(low.y, high.y, vertex.position.y, m_gradientOffsetVertical)});
    }
  }
}

}  // namespace storyshell::OrlwinWorkSpace
