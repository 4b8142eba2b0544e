#include "platform/modules/module_runtime.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <ranges>
#include <system_error>
#include <utility>

#include "platform/crypto/sha256.h"
#include "platform/json/ordered_map.h"
#include "platform/log/log.h"
#include "platform/modules/elf_image.h"
#include "platform/storage/files.h"

namespace storyshell {
namespace {

struct Library {
  LoadResult result = LoadResult::kOk;
  std::string error;
  void* handle = nullptr;
};

struct Loaded {
  std::map<std::string, void*> libraries;  // by the digest of their bytes
  OrderedMap<void*, Module> modules;       // by library, oldest first
};

// Never destroyed: the code stays mapped until the process ends, and so does what describes it.
Loaded& TheLoaded() {
  static auto* const loaded = new Loaded;
  return *loaded;
}

// The descriptor of a new file in memory that holds `image`. Throws std::system_error.
int MemoryFile(ByteView image) {
  const int file = memfd_create("storyshell-module", MFD_CLOEXEC);
  if (file < 0) throw std::system_error(errno, std::generic_category());
  try {
    WriteAll(file, image, "a module in memory");
  } catch (...) {
    close(file);
    throw;
  }
  return file;
}

Library Open(ByteView image, int scope) try {
  if (auto foreign = ForeignBuildOf(image)) return {LoadResult::kLinkFailed, std::move(*foreign)};
  if (!IsWholeSharedObject(image)) return {LoadResult::kBadImage, std::string(kNotWholeSharedObject)};
  const std::string digest = Sha256Hex(image);
  auto& libraries = TheLoaded().libraries;
  if (const auto known = libraries.find(digest); known != libraries.end()) return {.handle = known->second};

  // The loader knows a library by this path. Were the descriptor ever closed, the next image to get its number would be
  // taken for this one.
  const int file = MemoryFile(image);
  void* handle = dlopen(Concat("/proc/self/fd/", file).c_str(), RTLD_NOW | scope);
  if (!handle) {
    close(file);
    return {LoadResult::kLinkFailed, dlerror()};
  }
  libraries.emplace(digest, handle);
  return {.handle = handle};
} catch (const std::system_error& error) {
  return {LoadResult::kSystemError, error.what()};
}

}  // namespace

std::string ToText(LoadResult result) {
  constexpr std::array kNames{"Ok", "BadImage", "SystemError", "LinkFailed"};
  return kNames.at(static_cast<std::size_t>(result));
}

LoadResult ModuleRuntime::LoadSupportLibrary(ByteView image) {
  const Library library = Open(image, RTLD_GLOBAL);
  if (!library.handle) EngineLog::Warning("cannot load a support library: ", library.error);
  return library.result;
}

const Module& ModuleRuntime::LoadModule(ByteView image) {
  if (const auto refusal = WhyNotCodeModule(image))
    throw ModuleError(Concat("cannot load the code module: ", *refusal));
  const Library library = Open(image, RTLD_LOCAL);
  if (!library.handle) throw ModuleError(Concat("cannot load the code module: ", library.error));
  auto& modules = TheLoaded().modules;
  if (const auto known = modules.find(library.handle); known != modules.end()) return known->second;

  const auto* entry = static_cast<const ModuleEntry*>(dlsym(library.handle, kModuleEntrySymbol));
  if (!entry) throw ModuleError("the code module has no entry point: it lacks STORYSHELL_MODULE");
  if (entry->interface_version != kModuleInterfaceVersion) {
    throw ModuleError(Concat("the code module has interface version ", entry->interface_version,
                             ", but this shell has ", kModuleInterfaceVersion));
  }
  return modules.emplace(library.handle, entry->describe()).first->second;
}

const ModuleType& ModuleRuntime::TypeNamed(std::string_view name) {
  for (const auto& [library, module] : TheLoaded().modules | std::views::reverse) {
    for (const ModuleType& type : module.types) {
      if (type.name == name || type.full_name == name) return type;
    }
  }
  throw ModuleError(Concat("no loaded module lists the type \"", name, '"'));
}

}  // namespace storyshell
