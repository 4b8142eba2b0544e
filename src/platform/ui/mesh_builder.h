#pragma once

#include <concepts>
#include <span>

#include "platform/ui/rect.h"
#include "platform/ui/vertex.h"

namespace storyshell {

// The mesh of a graphic. It keeps its memory from one rebuild to the next.
class MeshBuilder {
 public:
  const TriangleList& triangles() const { return triangles_; }

  void Clear() { triangles_.clear(); }
  void AddTriangles(std::span<const Vertex> vertices);
  // Two triangles that span the whole texture: bottom left, top left, top right; top right, bottom right, bottom left.
  void AddQuad(const Rect& area, ColorBytes color);

  // Copies the mesh into `scratch`, lets `edit` change that, and takes the result as the new mesh. If `edit` throws,
  // the mesh stays as it was.
  void Rewrite(TriangleList& scratch, std::invocable<TriangleList&> auto edit) {
    scratch = triangles_;
    edit(scratch);
    triangles_ = scratch;
  }

 private:
  TriangleList triangles_;
};

}  // namespace storyshell
