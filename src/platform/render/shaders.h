#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/material.h"
#include "platform/engine.h"

namespace storyshell {

// The shaders that the renderer has, by name, and the values that all of them can read. Main thread only.
class Shaders : public EngineService {
 public:
  static Shaders& Current() { return Engine::Current().Service<Shaders>(); }

  // Called by whoever supplies the shader: the embedding program or the story.
  void Register(std::string name) { names_.insert(std::move(name)); }
  // Null when no shader has that name.
  std::shared_ptr<Material> NewMaterial(std::string_view shader) const;

  // The same number for the same name, as long as the engine lives.
  int PropertyId(std::string_view name);
  // 0 until it is set. Both throw std::out_of_range for a number that PropertyId has not given.
  float GlobalFloat(int property) const { return globals_.at(property).value; }
  void SetGlobalFloat(int property, float value) { globals_.at(property).value = value; }

 private:
  struct Global {
    std::string name;
    float value = 0;
  };

  std::set<std::string, std::less<>> names_;
  std::vector<Global> globals_;
};

}  // namespace storyshell
