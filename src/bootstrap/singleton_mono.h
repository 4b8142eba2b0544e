#pragma once

#include <typeinfo>

#include "bootstrap/logger.h"
#include "platform/engine.h"
#include "platform/scene/component.h"
#include "platform/text/text.h"

namespace storyshell {

// The base of a manager: the one component of type T. It lives as long as its scene object, so a scene change ends it.
template <class T>
class SingletonMono : public Component {
 public:
  // Finds the component in the scene, or creates it on an object of its own. Main thread only. The reference is good
  // until the end of the frame: ask again after a wait.
  static T& instance() {
    if (T* known = Existing()) return *known;
    const auto created = std::make_shared<T>();
    Engine::Current().scene().CreateObject(SimpleTypeName(typeid(T)) + " (Singleton)")->AddComponent(created);
    _instance = created.get();
    return *created;
  }

  // Like instance(), but null where that would create one.
  static T* Existing() {
    if (!_instance) _instance = Engine::Current().scene().FindComponent<T>();
    return _instance.get();
  }

 protected:
  // A second component of the type destroys itself. An override calls this first.
  void OnCreate() override {
    if (_instance && _instance.get() != this) {
      Logger::LogWarning("试图实例化第二个 ", SimpleTypeName(typeid(T)), " 单例, 将销毁当前实例!");
      Destroy();
    } else {
      _instance = static_cast<T*>(this);
    }
  }

 private:
  static inline Handle<T> _instance;
};

}  // namespace storyshell
