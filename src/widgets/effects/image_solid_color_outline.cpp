/*
 * Prepares a graphic for an outline shader. Enabling creates the material and asks the canvas for
 * two more texture channels. Each frame compares the public fields with the values last seen and,
 * on a change, passes them to the material and marks the mesh for rebuild. A rebuild then pushes
 * the corners of each triangle away from the centre of its box, working in one static list that
 * all instances share.
 */
#include "widgets/effects/image_solid_color_outline.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/log/log.h"
#include "platform/render/shaders.h"
#include "platform/ui/canvas.h"

namespace storyshell::OrlwinWorkSpace {
namespace {

glm::vec2 _Min(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return glm::min(glm::min(a, b), c); }
glm::vec2 _Max(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return glm::max(glm::max(a, b), c); }

// One side of a triangle, on the canvas and in the texture.
struct Edge {
  Edge(const Vertex& from, const Vertex& to)
      : along(to.position - from.position), uv(to.uv0 - from.uv0), length(glm::length(along)) {}

  // From 0 for an upright edge, or one too short to tell, to 1 for a level one.
  float Levelness() const { return length > 1e-5F ? std::abs(along.x / length) : 0; }

  // How far the texture coordinates move when a vertex moves by `offset` on the axis that this edge stands for.
  glm::vec2 UvShift(glm::vec2 offset, int axis) const {
    if (length == 0) return {0, 0};
    // An edge 10 long with uv (0, 0.5) gives a shift of (0, 0.1) for an offset of 2. Reversing the
    // edge flips both uv and the sign of the offset, so the direction in which it was taken does
    // not matter.
    return uv / length * (along[axis] > 0 ? offset[axis] : -offset[axis]);
  }

  glm::vec2 along;
  glm::vec2 uv;
  float length;
};

void _SetNewPosAndUV(Vertex& vertex, float width, glm::vec2 centre, const Edge& x_edge, const Edge& y_edge,
                     const Rect& uv_bounds) {
  // A vertex exactly level with the centre counts as being on the lower side.
  const glm::vec2 offset{vertex.position.x > centre.x ? width : -width, vertex.position.y > centre.y ? width : -width};
  vertex.position += glm::vec3(offset, 0);
  vertex.uv0 += glm::vec4(x_edge.UvShift(offset, 0) + y_edge.UvShift(offset, 1), 0, 0);
  vertex.uv1 = {uv_bounds.min, 0, 0};
  vertex.uv2 = {uv_bounds.max, 0, 0};
}

void Grow(std::span<Vertex> triangle, float width) {
  const Vertex& a = triangle[0];
  const Vertex& b = triangle[1];
  const Vertex& c = triangle[2];
  // The box, the uv bounds and the edges are all worked out before the loop, because a, b and c
  // refer to the vertices that it moves.
  const glm::vec2 centre = (_Min(a.position, b.position, c.position) + _Max(a.position, b.position, c.position)) / 2.0F;
  const Rect uv_bounds{_Min(a.uv0, b.uv0, c.uv0), _Max(a.uv0, b.uv0, c.uv0)};
  Edge y_edge(a, b);
  Edge x_edge(b, c);
  // The more level edge stands for the x axis and the other for y, whichever corner the triangle
  // starts from.
  if (y_edge.Levelness() > x_edge.Levelness()) std::swap(x_edge, y_edge);
  for (Vertex& vertex : triangle) _SetNewPosAndUV(vertex, width, centre, x_edge, y_edge, uv_bounds);
}

}  // namespace

TriangleList ImageSolidColorOutline::m_VetexList;

void ImageSolidColorOutline::ModifyMesh(MeshBuilder& mesh) {
  mesh.Rewrite(m_VetexList, [this](TriangleList& /*m_VetexList*/) { _ProcessVertices(); });
}

void ImageSolidColorOutline::StartInit() {
  Graphic& target = *graphic();
  // _SetNewPosAndUV writes the texture bounds to uv1 and uv2, so both channels are needed. The |=
  // keeps channels that are already on.
  Canvas::Current().extra_channels |= Canvas::kUv1 | Canvas::kUv2;
  const std::string& shader = Engine::Current().settings().outline_shader;
  auto material = Shaders::Current().NewMaterial(shader);
  // _Refresh and DropMaterial test this before they touch the graphic's material.
  has_shader_ = material != nullptr;
  if (!has_shader_) return EngineLog::Error("the outline shader \"", shader, "\" was not found");
  target.material = std::move(material);
  _Refresh();
}

void ImageSolidColorOutline::OnEnable() {
  MeshEffect::OnEnable();
  StartInit();
}

void ImageSolidColorOutline::OnFrame() {
  // Made finite before it is compared and kept, since a NaN never equals itself.
  const Color color = FiniteOrZero(OutlineColor);
  if (SameColor(color, inilColor) && OutlineWidth == inilOutlineWidth) return;
  inilColor = color;
  inilOutlineWidth = OutlineWidth;
  if (const Handle<Graphic> target = graphic(); target && target->material) _Refresh();
}

void ImageSolidColorOutline::OnDisable() {
  MeshEffect::OnDisable();
  DropMaterial();
}

void ImageSolidColorOutline::_Refresh() {
  if (has_shader_) {
    Material& material = *graphic()->material;
    material.colors["_OutlineColor"] = FiniteOrZero(OutlineColor);
    material.integers["_OutlineWidth"] = OutlineWidth;
  }
  MarkForRebuild();
}

void ImageSolidColorOutline::_ProcessVertices() const {
  if (!active()) return;
  // One or two vertices left over at the end are not touched.
  for (std::size_t i = 0; i + 3 <= m_VetexList.size(); i += 3) {
    Grow(std::span(m_VetexList).subspan(i, 3), static_cast<float>(OutlineWidth));
  }
}

void ImageSolidColorOutline::DropMaterial() {
  if (const Handle<Graphic> target = graphic(); target && has_shader_) target->material = nullptr;
}

}  // namespace storyshell::OrlwinWorkSpace
