/*
 * Fades a graphic by scaling vertex alpha and leaves red, green and blue alone. GradientEffect
 * works out where a vertex lies and calls Shade, which mixes the edge values that the setters
 * store.
 */
#pragma once

#include <cstdint>

#include "widgets/effects/gradient_effect.h"

namespace storyshell::OrlwinWorkSpace {

// Multiplies each vertex's alpha by a vertical and a horizontal gradient. The result is rounded down.
class GradientAlpha : public GradientEffect {
 public:
  // Clamped to [0, 1].
  float alphaTop() const { return m_alphaTop; }
  float alphaBottom() const { return m_alphaBottom; }
  float alphaLeft() const { return m_alphaLeft; }
  float alphaRight() const { return m_alphaRight; }
  void SetAlphaTop(float value) { Store(m_alphaTop, value, 0, 1); }
  void SetAlphaBottom(float value) { Store(m_alphaBottom, value, 0, 1); }
  void SetAlphaLeft(float value) { Store(m_alphaLeft, value, 0, 1); }
  void SetAlphaRight(float value) { Store(m_alphaRight, value, 0, 1); }

 private:
  ColorBytes Shade(ColorBytes color, glm::vec2 place) const override {
    // Halfway up, with top 1, bottom 0 and both sides 1, an opaque vertex gets 1 * 0.5 * 1 = 0.5,
    // stored as 127 because the cast drops the fraction of 127.5.
    const float alpha =
        ToColor(color).a * Lerp(m_alphaBottom, m_alphaTop, place.y) * Lerp(m_alphaLeft, m_alphaRight, place.x);
    color.a = static_cast<std::uint8_t>(Clamp(alpha, 0, 1) * 255);
    return color;
  }

  float m_alphaTop = 1;
  float m_alphaBottom = 1;
  float m_alphaLeft = 1;
  float m_alphaRight = 1;
};

}  // namespace storyshell::OrlwinWorkSpace
