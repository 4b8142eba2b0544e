#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/text/text.h"

// Makes a shared object a code module, which offers these component types in this order. Use it once, outside any
// namespace:
//
//   STORYSHELL_MODULE(Export<AppInit>(), Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
#define STORYSHELL_MODULE(...)                                                                     \
  extern "C" [[gnu::visibility("default")]] const storyshell::ModuleEntry storyshell_module_entry{ \
      storyshell::kModuleInterfaceVersion, [] {                                                    \
        using storyshell::Export;                                                                  \
        return storyshell::Module{{__VA_ARGS__}};                                                  \
      }};

namespace storyshell {

// The name under which STORYSHELL_MODULE exports the entry point.
inline constexpr char kModuleEntrySymbol[] = "storyshell_module_entry";

// A module shares C++ types with the shell. Raise this with every change to the headers that breaks built modules.
inline constexpr std::uint32_t kModuleInterfaceVersion = 2;

class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ModuleMethod {
  // The call, ready to be made while `target` lives. Throws ModuleError unless the method takes exactly such arguments,
  // so whatever the call throws is the method's own error.
  std::function<void()> Bind(Component& target, const std::vector<std::any>& arguments) const;

  std::string name;
  std::vector<const std::type_info*> parameters;
  std::function<void(Component&, std::span<const std::any>)> invoke;  // unchecked
};

struct ModuleType {
  // Null when there is none.
  const ModuleMethod* FindMethod(std::string_view method_name) const;

  std::string name;  // without the namespace
  std::string full_name;
  std::function<std::shared_ptr<Component>()> create;
  std::vector<ModuleMethod> methods;
};

struct Module {
  std::vector<ModuleType> types;
};

// The one thing that a module exports. The version stands first in every version of the interface.
struct ModuleEntry {
  std::uint32_t interface_version;
  Module (*describe)();
};

// Describes the component type T for STORYSHELL_MODULE.
template <std::derived_from<Component> T>
struct Export : ModuleType {
  Export() : ModuleType{SimpleTypeName(typeid(T)), FullTypeName(typeid(T)), [] { return std::make_shared<T>(); }} {}

  // Makes a method callable by name. Its result is dropped; a Task runs on by itself.
  template <class Result, class Owner, class... Parameters>
  Export Method(std::string method_name, Result (Owner::*method)(Parameters...)) && {
    return std::move(*this).template With<Result, Parameters...>(std::move(method_name), method);
  }
  template <class Result, class Owner, class... Parameters>
  Export Method(std::string method_name, Result (Owner::*method)(Parameters...) const) && {
    return std::move(*this).template With<Result, Parameters...>(std::move(method_name), method);
  }

 private:
  template <class Result, class... Parameters>
  Export With(std::string method_name, auto method) && {
    static_assert(!std::same_as<Result, Routine>, "a routine does nothing until it is started: return a Task");
    const auto invoke = [method](Component& target, std::span<const std::any> arguments) {
      [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
        (void)(dynamic_cast<T&>(target).*method)(std::any_cast<std::decay_t<Parameters>>(arguments[kIndex])...);
      }(std::index_sequence_for<Parameters...>());
    };
    methods.push_back({std::move(method_name), {&typeid(Parameters)...}, invoke});
    return std::move(*this);
  }
};

}  // namespace storyshell
