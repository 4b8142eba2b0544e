#pragma once

#include <cstdint>

#include "widgets/effects/modified_shadow.h"

namespace storyshell::OrlwinWorkSpace {

// An outline of shadow copies on an even grid, the outermost at the full shadow distance.
class BoxInfoOutline : public ModifiedShadow {
 public:
  static constexpr std::int32_t maxHalfSampleCount = 30;

  BoxInfoOutline() = default;
  // From stored scene data, which the setters have not checked. A count above the maximum is lowered at the next
  // rebuild; one below 1 gives no copies.
  BoxInfoOutline(std::int32_t half_x, std::int32_t half_y) : m_halfSampleCountX(half_x), m_halfSampleCountY(half_y) {}

  // The steps of the grid to either side. The setters clamp to [1, maxHalfSampleCount] and always mark for rebuild.
  std::int32_t halfSampleCountX() const { return m_halfSampleCountX; }
  std::int32_t halfSampleCountY() const { return m_halfSampleCountY; }
  void SetHalfSampleCountX(std::int32_t value) { Store(m_halfSampleCountX, value); }
  void SetHalfSampleCountY(std::int32_t value) { Store(m_halfSampleCountY, value); }

  void ModifyVertices(TriangleList& verts) override;

 private:
  void Store(std::int32_t& field, std::int32_t value);

  std::int32_t m_halfSampleCountX = 1;
  std::int32_t m_halfSampleCountY = 1;
};

}  // namespace storyshell::OrlwinWorkSpace
