/*
 * Places shifted copies of the original triangles on concentric rings. The counts are capped
 * first, and then CopiesOn sizes each ring twice, once to reserve room and once to place the
 * copies.
 */
#include "widgets/effects/circle_info_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace storyshell::OrlwinWorkSpace {
namespace {

constexpr std::int32_t kMostCount = 5;
constexpr float kFullTurn = 2 * std::numbers::pi_v<float>;

}  // namespace

void CircleInfoOutline::ModifyVertices(TriangleList& verts) {
  if (!active()) return;
  for (std::int32_t* field : {&m_circleCount, &m_firstSample, &m_sampleIncrement})
    *field = std::min(*field, kMostCount);

  const std::size_t count = verts.size();
  std::size_t layers = 1;
  // With 2 rings of 4 and 6 copies, layers comes to 1 + 4 + 6 = 11.
  for (int ring = 1; ring <= m_circleCount; ++ring) layers += CopiesOn(ring);
  verts.reserve(count * layers);

  for (int ring = 1; ring <= m_circleCount; ++ring) {
    const int copies = CopiesOn(ring);
    if (copies == 0) continue;
    const glm::vec2 radius = distance() / static_cast<float>(m_circleCount) * static_cast<float>(ring);
    const float step = kFullTurn / static_cast<float>(copies);
    // Odd rings start half a step round: 4 copies on ring 1 start at 45 degrees.
    float angle = ring % 2 == 1 ? step / 2 : 0;
    for (int i = 0; i < copies; ++i, angle += step) {
      AddShadowCopy(verts, count, radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
  }
}

void CircleInfoOutline::Store(std::int32_t& field, std::int32_t value, std::int32_t minimum) {
  field = std::max(value, minimum);
  MarkForRebuild();
}

// A first sample of 4 and an increment of 2 give ring 3 a count of 4 + 2 * 2 = 8.
int CircleInfoOutline::CopiesOn(int ring) const {
  // In 64 bits, because stored counts have no lower bound.
  return static_cast<int>(std::max<std::int64_t>(m_firstSample + std::int64_t{m_sampleIncrement} * (ring - 1), 0));
}

}  // namespace storyshell::OrlwinWorkSpace
