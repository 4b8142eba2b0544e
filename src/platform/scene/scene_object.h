#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace storyshell {

class Scene;

// A named holder of components, made by Scene::CreateObject. Like a component, it stays in memory after its
// destruction until the frame ends, and for as long as one of its components does.
class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  SceneObject(Scene& scene, std::string object_name) : name(std::move(object_name)), scene_(scene) {}

  std::string name;
  glm::vec3 local_scale{1, 1, 1};

  // The component's OnCreate and OnEnable have run when this returns. Throws if the object is destroyed.
  template <std::derived_from<Component> T, class... Args>
  Handle<T> AddComponent(Args&&... args) {
    const auto component = std::make_shared<T>(std::forward<Args>(args)...);
    AddComponent(component);
    return component.get();
  }
  Handle<Component> AddComponent(const std::shared_ptr<Component>& component);

  // The first T, or all of them, in the order in which they were added.
  template <class T>
  Handle<T> GetComponent() const {
    for (Component* component : components_) {
      if (auto* match = dynamic_cast<T*>(component)) return match;
    }
    return {};
  }
  template <class T>
  std::vector<Handle<T>> GetComponents() const {
    std::vector<Handle<T>> matches;
    GetComponents(matches);
    return matches;
  }
  // The same into a list whose memory is used again.
  template <class T>
  void GetComponents(std::vector<Handle<T>>& matches) const {
    matches.clear();
    for (Component* component : components_) {
      if (auto* match = dynamic_cast<T*>(component)) matches.emplace_back(match);
    }
  }

  bool active() const { return active_; }
  void SetActive(bool active);

  // Destroys the object with all its components. These can still reach each other from their last callbacks.
  void Destroy();
  void DestroyAtEndOfFrame() { doomed_ = true; }
  bool destroyed() const { return destroyed_; }

 private:
  friend class Component;
  friend class Scene;

  void Detach(const Component& component);
  void BeginDestruction();
  void FinishDestruction();

  Scene& scene_;
  std::vector<Component*> components_;  // those not destroyed; the scene owns them
  bool active_ = true;
  bool doomed_ = false;
  bool ending_ = false;
  bool destroyed_ = false;
};

}  // namespace storyshell
