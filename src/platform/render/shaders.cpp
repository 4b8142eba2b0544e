/*
 * Keeps the set of registered shader names and a table of global values, in which a property's
 * number is its index.
 */
#include "platform/render/shaders.h"

#include <algorithm>

namespace storyshell {

std::shared_ptr<Material> Shaders::NewMaterial(std::string_view shader) const {
  if (!names_.contains(shader)) return nullptr;
  auto material = std::make_shared<Material>();
  material->shader = shader;
  return material;
}

int Shaders::PropertyId(std::string_view name) {
  auto found = std::ranges::find(globals_, name, &Global::name);
  // `found` is the end here, so this appends and the numbers already given stay valid.
  if (found == globals_.end()) found = globals_.insert(found, {.name = std::string(name)});
  return static_cast<int>(found - globals_.begin());
}

}  // namespace storyshell
