/*
 * Attaches components to an object and passes its activity and destruction on to them. The scene's
 * list owns each component, the component holds its object, and the object keeps plain pointers,
 * which Detach removes when a component is destroyed. Destroy completes BeginDestruction for all
 * components before FinishDestruction starts.
 */
#include "platform/scene/scene_object.h"

#include <stdexcept>

#include "platform/scene/scene.h"

namespace storyshell {

// The loops below walk a copy of the list, which a callback may change.

Handle<Component> SceneObject::AddComponent(const std::shared_ptr<Component>& component) {
  if (ending_) throw std::logic_error("cannot add a component to the destroyed scene object \"" + name + '"');
  if (!component || component->object_ || component->destroyed()) {
    throw std::logic_error("only a new component can be added to a scene object");
  }
  // Must precede OnCreate, which may call object().
  component->object_ = shared_from_this();
  components_.push_back(component.get());
  scene_.components_.push_back(component);
  component->Call(&Component::OnCreate);
  // OnCreate may have disabled or destroyed the component, in which case this calls no OnEnable.
  component->UpdateActive();
  return component.get();
}

void SceneObject::SetActive(bool active) {
  active_ = active;
  for (Component* component : std::vector(components_)) component->UpdateActive();
}

void SceneObject::Destroy() {
  // Stops a callback that destroys its own object from starting over.
  if (ending_) return;
  BeginDestruction();
  FinishDestruction();
}

void SceneObject::Detach(const Component& component) { std::erase(components_, &component); }

void SceneObject::BeginDestruction() {
  ending_ = true;
  for (Component* component : std::vector(components_)) component->BeginDestruction();
}

void SceneObject::FinishDestruction() {
  const detail::Coroutine::DestructionPostponed until_all_routines_are_stopped;
  // Scene::Release skips BeginDestruction, so `ending_` is set here as well and AddComponent
  // refuses from then on.
  ending_ = destroyed_ = true;
  for (Component* component : std::vector(components_)) component->FinishDestruction();
}

}  // namespace storyshell
