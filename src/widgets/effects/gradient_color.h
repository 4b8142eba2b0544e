#pragma once

#include "widgets/effects/gradient_effect.h"

namespace storyshell::OrlwinWorkSpace {

// Multiplies each vertex's colour, alpha included, by a vertical and a horizontal gradient. The result is rounded to
// the nearest byte.
class GradientColor : public GradientEffect {
 public:
  const Color& colorTop() const { return m_colorTop; }
  const Color& colorBottom() const { return m_colorBottom; }
  const Color& colorLeft() const { return m_colorLeft; }
  const Color& colorRight() const { return m_colorRight; }
  void SetColorTop(const Color& value) { Store(m_colorTop, value); }
  void SetColorBottom(const Color& value) { Store(m_colorBottom, value); }
  void SetColorLeft(const Color& value) { Store(m_colorLeft, value); }
  void SetColorRight(const Color& value) { Store(m_colorRight, value); }

 private:
  ColorBytes Shade(ColorBytes color, glm::vec2 place) const override {
    return ToColorBytes(ToColor(color) * Lerp(m_colorBottom, m_colorTop, place.y) *
                        Lerp(m_colorLeft, m_colorRight, place.x));
  }

  Color m_colorTop = kWhite;
  Color m_colorBottom = kWhite;
  Color m_colorLeft = kWhite;
  Color m_colorRight = kWhite;
};

}  // namespace storyshell::OrlwinWorkSpace
