#pragma once

#include <memory>

#include "platform/assets/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

// What a renderer reads from a scene object. These hold state and do nothing.
namespace storyshell {

struct MeshFilter : Component {
  std::shared_ptr<Mesh> mesh;
};

// Shows the mesh of its object's MeshFilter while it is enabled.
struct MeshRenderer : Component {
  std::shared_ptr<Material> material;
  bool casts_shadows = true;
  bool receives_shadows = true;
};

struct Light : Component {
  Color color{1, 1, 1, 1};
  float range = 10;
  float intensity = 1;
};

}  // namespace storyshell
