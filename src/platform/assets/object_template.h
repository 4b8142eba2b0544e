#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/assets/asset.h"
#include "platform/scene/scene_object.h"

namespace storyshell {

// A scene object to make copies of.
struct ObjectTemplate : Asset {
  // A new object in the scene, named after the template. Throws ModuleError, adding nothing to the scene, when no
  // loaded module lists one of the component types.
  Handle<SceneObject> Instantiate() const;

  bool active = true;
  glm::vec3 local_scale{1, 1, 1};
  std::vector<std::string> components;  // type names, with or without the namespace
};

}  // namespace storyshell
