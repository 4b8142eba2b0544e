#pragma once

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"

namespace storyshell {

// Publishes, as the global shader value "UnscaledTime", the real seconds since it was created or a scene was last
// loaded, so that shaders can animate while the game is paused.
class UnscaledTime : public Component {
 private:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override { scene_loaded_.reset(); }

  std::int32_t propertyID = 0;
  float startTime = 0;
  Scene::Subscription scene_loaded_;
};

}  // namespace storyshell
