#pragma once

#include <cstdint>

#include "widgets/effects/modified_shadow.h"

namespace storyshell::OrlwinWorkSpace {

// An outline of shadow copies on concentric rings, the outermost at the full shadow distance. A rebuild lowers each of
// the three counts to at most 5.
class CircleInfoOutline : public ModifiedShadow {
 public:
  CircleInfoOutline() = default;
  // From stored scene data, which the setters have not checked. A ring that comes to less than one copy is skipped.
  CircleInfoOutline(std::int32_t circles, std::int32_t first, std::int32_t increment)
      : m_circleCount(circles), m_firstSample(first), m_sampleIncrement(increment) {}

  // The rings, the copies on the innermost, and how many more each further ring has. The setters raise a value to its
  // minimum and always mark for rebuild.
  std::int32_t circleCount() const { return m_circleCount; }
  std::int32_t firstSample() const { return m_firstSample; }
  std::int32_t sampleIncrement() const { return m_sampleIncrement; }
  void SetCircleCount(std::int32_t value) { Store(m_circleCount, value, /*minimum=*/1); }
  void SetFirstSample(std::int32_t value) { Store(m_firstSample, value, /*minimum=*/2); }
  void SetSampleIncrement(std::int32_t value) { Store(m_sampleIncrement, value, /*minimum=*/1); }

  void ModifyVertices(TriangleList& verts) override;

 private:
  void Store(std::int32_t& field, std::int32_t value, std::int32_t minimum);
  // The innermost ring is 1.
  int CopiesOn(int ring) const;

  std::int32_t m_circleCount = 2;
  std::int32_t m_firstSample = 4;
  std::int32_t m_sampleIncrement = 2;
};

}  // namespace storyshell::OrlwinWorkSpace
