#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/modules/module.h"

namespace storyshell {

enum class LoadResult {
  kOk = 0,
  kBadImage,     // not a whole shared object (see IsWholeSharedObject)
  kSystemError,  // no memory or descriptor to hold it
  kLinkFailed,   // built for another machine (see ForeignBuildOf), or needs something that is not loaded
};

// "Ok", "BadImage" and so on.
std::string ToText(LoadResult result);

// Loads native shared objects from their bytes. Loading runs their code, so the bytes must be trusted. What has been
// loaded stays for the life of the process, and loading the same bytes again changes nothing. Main thread only.
struct ModuleRuntime {
  // A library that later ones and code modules may link against, by its soname. It may hold more than they use. A
  // failure's cause goes to the log as a warning.
  static LoadResult LoadSupportLibrary(ByteView image);

  // Throws ModuleError for bytes that WhyNotCodeModule refuses, that do not load, or that have another interface
  // version.
  static const Module& LoadModule(ByteView image);

  // The first type of that simple or full name in the newest module that has one. Throws ModuleError if none has.
  static const ModuleType& TypeNamed(std::string_view name);
};

}  // namespace storyshell
