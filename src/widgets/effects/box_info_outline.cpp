/*
 * Builds an outline by adding shifted copies of the original triangles, one for each grid point
 * except the centre.
 */
#include "widgets/effects/box_info_outline.h"

#include <algorithm>
#include <cstddef>

namespace storyshell::OrlwinWorkSpace {

void BoxInfoOutline::ModifyVertices(TriangleList& verts) {
  if (!active()) return;
  m_halfSampleCountX = std::min(m_halfSampleCountX, maxHalfSampleCount);
  m_halfSampleCountY = std::min(m_halfSampleCountY, maxHalfSampleCount);
  const glm::ivec2 half{m_halfSampleCountX, m_halfSampleCountY};
  // Also keeps a zero out of the division for step.
  if (half.x < 1 || half.y < 1) return;

  const std::size_t count = verts.size();
  // Room for the original and its copies: halves of 2 and 1 make 5 * 3 = 15 times the vertices.
  verts.reserve(count * (2 * half.x + 1) * (2 * half.y + 1));
  const glm::vec2 step = distance() / glm::vec2(half);
  for (int x = -half.x; x <= half.x; ++x) {
    for (int y = -half.y; y <= half.y; ++y) {
      if (x != 0 || y != 0) AddShadowCopy(verts, count, step * glm::vec2(x, y));
    }
  }
}

void BoxInfoOutline::Store(std::int32_t& field, std::int32_t value) {
  field = std::clamp(value, 1, maxHalfSampleCount);
  MarkForRebuild();
}

}  // namespace storyshell::OrlwinWorkSpace
