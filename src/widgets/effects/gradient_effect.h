#pragma once

#include <cstddef>

#include <glm/vec2.hpp>

#include "widgets/effects/color_effect.h"

namespace storyshell::OrlwinWorkSpace {

// The base of the effects that shade a vertex by where it lies in the graphic, vertically and horizontally.
class GradientEffect : public ColorEffect {
 public:
  static constexpr std::size_t ONE_TEXT_VERTEX = 6;

  // Clamped to [-1, 1]. At 1 the whole graphic takes the top, or the right, value.
  float gradientOffsetVertical() const { return m_gradientOffsetVertical; }
  float gradientOffsetHorizontal() const { return m_gradientOffsetHorizontal; }
  void SetGradientOffsetVertical(float value) { Store(m_gradientOffsetVertical, value, -1, 1); }
  void SetGradientOffsetHorizontal(float value) { Store(m_gradientOffsetHorizontal, value, -1, 1); }

  // One gradient for each character, instead of one over the whole graphic.
  bool splitTextGradient() const { return m_splitTextGradient; }
  void SetSplitTextGradient(bool value) { Store(m_splitTextGradient, value); }

 protected:
  template <class T>
  static T Lerp(const T& from, const T& to, float t) {
    return from + (to - from) * t;
  }

 private:
  void ModifyVertices(TriangleList& verts) override;
  // `place` runs from (0, 0) at the bottom left to (1, 1) at the top right.
  virtual ColorBytes Shade(ColorBytes color, glm::vec2 place) const = 0;

  float m_gradientOffsetVertical = 0;
  float m_gradientOffsetHorizontal = 0;
  bool m_splitTextGradient = false;
};

}  // namespace storyshell::OrlwinWorkSpace
