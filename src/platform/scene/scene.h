#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace storyshell {

// Owns all scene objects and components, and calls the components in the order of their creation. Main thread only.
class Scene {
 public:
  // The subscription to an event lasts as long as this is held.
  using Subscription = std::shared_ptr<void>;

  Handle<SceneObject> CreateObject(std::string name);
  Handle<SceneObject> FindObject(std::string_view name) const;

  // The oldest T on an active object.
  template <class T>
  Handle<T> FindComponent() const {
    for (const auto& component : components_) {
      if (component->destroyed() || !component->object().active()) continue;
      if (auto* match = dynamic_cast<T*>(component.get())) return match;
    }
    return {};
  }

  // Calls `method` on every component of the named object that has it. Never throws: an unknown object or method is
  // one error line, and an error in the method goes to the exception log.
  void DeliverHostMessage(std::string_view object_name, std::string_view method, const std::string& text);

  // Changes the scene, also from a callback: destroys every object, lets `populate` create the new ones, and raises the
  // scene-loaded event.
  void Load(const std::function<void(Scene&)>& populate = {});
  [[nodiscard]] Subscription OnLoaded(std::function<void()> listener);

 private:
  friend class Engine;
  friend class SceneObject;

  void RunFrame();
  void EndFrame();
  void Quit();
  void DestroyAll();
  // Gives up everything that is left, without callbacks. Returns whether there was anything.
  bool Release();
  static void FinishDestruction(const std::vector<std::shared_ptr<SceneObject>>& objects);

  // Both keep what has been destroyed until the frame ends.
  std::vector<std::shared_ptr<SceneObject>> objects_;
  std::vector<std::shared_ptr<Component>> components_;
  std::vector<std::weak_ptr<std::function<void()>>> loaded_listeners_;
};

}  // namespace storyshell
