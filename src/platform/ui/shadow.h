#pragma once

#include <cstddef>

#include <glm/vec2.hpp>

#include "platform/ui/mesh_effect.h"

namespace storyshell {

// Puts one offset copy of the graphic, in a colour of its own, beneath it. Every setter marks the graphic for rebuild.
class Shadow : public MeshEffect {
 public:
  static constexpr float kMostDistance = 600;

  const Color& color() const { return color_; }
  void SetColor(const Color& color);
  glm::vec2 distance() const { return distance_; }
  // Clamps each axis to kMostDistance either way.
  void SetDistance(glm::vec2 distance);
  // Whether the shadow fades with the vertices that cast it.
  bool use_graphic_alpha() const { return use_graphic_alpha_; }
  void SetUseGraphicAlpha(bool use);

  void ModifyMesh(MeshBuilder& mesh) override;

 protected:
  // The last `count` vertices are the graphic. Appends them once more, and turns the earlier ones into a shadow at
  // `offset`, so that the graphic stays last, on top.
  void AddShadowCopy(TriangleList& vertices, std::size_t count, glm::vec2 offset) const;

 private:
  Color color_{0, 0, 0, 0.5F};
  glm::vec2 distance_{1, -1};
  bool use_graphic_alpha_ = true;
};

}  // namespace storyshell
