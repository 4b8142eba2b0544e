/*
 * Finds a component type's method by name, and turns a method and its arguments into a call whose
 * argument types are checked beforehand.
 */
#include "platform/modules/module.h"

#include <algorithm>

#include "platform/text/concat.h"

namespace storyshell {

std::function<void()> ModuleMethod::Bind(Component& target, const std::vector<std::any>& arguments) const {
  const auto fits = [](const std::type_info* parameter, const std::any& given) { return *parameter == given.type(); };
  // Types must match exactly, without conversions: an int does not fit a double. A different
  // number of arguments fails too.
  if (!std::ranges::equal(parameters, arguments, fits)) {
    std::string types;
    for (const std::any& argument : arguments)
      types += Concat(types.empty() ? "" : ", ", FullTypeName(argument.type()));
    throw ModuleError(Concat("the method \"", name, "\" does not take (", types, ')'));
  }
  // The arguments are copied into the call, but this ModuleMethod is not, so it must outlive the
  // call as well.
  return [this, &target, arguments] { invoke(target, arguments); };
}

const ModuleMethod* ModuleType::FindMethod(std::string_view method_name) const {
  const auto found = std::ranges::find(methods, method_name, &ModuleMethod::name);
  return found == methods.end() ? nullptr : &*found;
}

}  // namespace storyshell
