#pragma once

#include <cstdint>

#include "platform/ui/mesh_effect.h"

namespace storyshell::OrlwinWorkSpace {

// An outline that a shader draws. Each triangle grows by the width, its texture coordinates in proportion, and uv1 and
// uv2 carry the corners of its former texture rectangle, so that the shader can tell the picture from the border.
//
// While it is enabled the graphic has a material of the shader that Settings::outline_shader names, and afterwards
// none. If there is no such shader, enabling logs one error and the graphic's material is left alone throughout.
class ImageSolidColorOutline : public MeshEffect {
 public:
  // A change takes effect within a frame.
  Color OutlineColor = kWhite;
  std::int32_t OutlineWidth = 0;  // in canvas units, meant to be from 0 to 15

  void ModifyMesh(MeshBuilder& mesh) override;

 protected:
  // Gives the graphic a new outline material and prepares the canvas. Throws when the object has no graphic.
  void StartInit();

  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;
  void OnDestroy() override { DropMaterial(); }

 private:
  void _Refresh();
  void _ProcessVertices() const;
  void DropMaterial();

  // As of the last change that a frame has seen.
  Color inilColor{0};
  std::int32_t inilOutlineWidth = 0;
  bool has_shader_ = false;

  // One for all, as the canvas rebuilds one mesh at a time.
  static TriangleList m_VetexList;
};

}  // namespace storyshell::OrlwinWorkSpace
