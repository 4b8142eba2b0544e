#pragma once

#include <memory>
#include <vector>

#include "platform/assets/material.h"
#include "platform/scene/component.h"
#include "platform/ui/mesh_builder.h"

namespace storyshell {

class MeshEffect;

// Something on the canvas; by itself, a coloured rectangle. Its mesh is what PopulateMesh makes, passed through the
// mesh effects of its object in the order in which they were added.
class Graphic : public Component {
 public:
  // Null stands for the renderer's default.
  std::shared_ptr<Material> material;

  const Rect& area() const { return area_; }
  void SetArea(const Rect& area);
  const Color& color() const { return color_; }
  void SetColor(const Color& color);

  // As of the last rebuild.
  const TriangleList& mesh() const { return mesh_.triangles(); }
  // Has the canvas rebuild the mesh at the end of the frame or, if the graphic is not active, once it is again.
  void MarkForRebuild();

 protected:
  // Fills the empty `mesh`.
  virtual void PopulateMesh(MeshBuilder& mesh) const;
  void OnEnable() override { MarkForRebuild(); }

 private:
  friend class Canvas;

  void Rebuild();

  Rect area_{{-50, -50}, {50, 50}};
  Color color_ = kWhite;
  MeshBuilder mesh_;
  std::vector<Handle<MeshEffect>> effects_;  // a member only so that a rebuild need not allocate
  bool marked_ = false;
};

}  // namespace storyshell
