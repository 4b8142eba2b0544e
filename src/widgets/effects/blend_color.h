#pragma once

#include <cstdint>

#include "widgets/effects/color_effect.h"

namespace storyshell::OrlwinWorkSpace {

// Blends one colour into every vertex. The vertices keep their alpha.
class BlendColor : public ColorEffect {
 public:
  // Any other number leaves the vertices as they are.
  enum class BlendMode : std::int32_t { Multiply = 0, Additive = 1, Subtractive = 2, Override = 3 };

  BlendMode blendMode() const { return m_blendMode; }
  void SetBlendMode(BlendMode value) { Store(m_blendMode, value); }
  const Color& color() const { return m_color; }
  void SetColor(const Color& value) { Store(m_color, value); }

 private:
  void ModifyVertices(TriangleList& verts) override;
  Color Blend(const Color& base) const;

  BlendMode m_blendMode = BlendMode::Multiply;
  Color m_color = kWhite;
};

}  // namespace storyshell::OrlwinWorkSpace
