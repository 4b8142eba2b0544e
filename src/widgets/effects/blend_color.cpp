/*
 * Recolours each vertex by combining its colour with m_color under the chosen mode, working on
 * Color values and storing bytes again.
 */
#include "widgets/effects/blend_color.h"

namespace storyshell::OrlwinWorkSpace {

void BlendColor::ModifyVertices(TriangleList& verts) {
  for (Vertex& vertex : verts) {
    const ColorBytes blended = ToColorBytes(Blend(ToColor(vertex.color)));
    // Alpha is taken from the old vertex, so whatever Blend does to it is dropped.
    vertex.color = {blended.r, blended.g, blended.b, vertex.color.a};
  }
}

Color BlendColor::Blend(const Color& base) const {
  switch (m_blendMode) {
    case BlendMode::Multiply:
      return base * m_color;
    case BlendMode::Additive:
      return base + m_color;
    case BlendMode::Subtractive:
      return base - m_color;
    case BlendMode::Override:
      return m_color;
  }
  return base;
}

}  // namespace storyshell::OrlwinWorkSpace
