/*
 * Turns a template into a scene object, creating the components first and attaching them
 * afterwards in the listed order.
 */
#include "platform/assets/object_template.h"

#include "platform/engine.h"
#include "platform/modules/module_runtime.h"

namespace storyshell {

Handle<SceneObject> ObjectTemplate::Instantiate() const {
  std::vector<std::shared_ptr<Component>> created;
  created.reserve(components.size());
  // An unknown type throws here, before CreateObject, which is why a failure leaves no half-built
  // object in the scene.
  for (const std::string& type : components) created.push_back(ModuleRuntime::TypeNamed(type).create());

  const Handle<SceneObject> object = Engine::Current().scene().CreateObject(name);
  object->local_scale = local_scale;
  object->SetActive(active);
  for (const auto& component : created) {
    if (object) object->AddComponent(component);  // a component may destroy its object as it is created
  }
  return object;
}

}  // namespace storyshell
