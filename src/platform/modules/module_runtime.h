#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/modules/module.h"

namespace storyshell {

enum class LoadResult {
  kOk = 0,
  kBadImage,     // not a whole shared object
  kSystemError,  // no memory or descriptor to hold it
  kLinkFailed,   // built for another machine, or needs something that is not loaded
};

// What every load checks first, since the system's loader maps segments without looking at the file's length, and the
// process dies on touching one that has been cut off: whether `image` is an ELF shared object whose program headers
// and segments all lie within its bytes. Any thread.
bool IsWholeSharedObject(ByteView image);

// Why a load refuses bytes that IsWholeSharedObject refuses.
inline constexpr std::string_view kNotWholeSharedObject = "the bytes are not a whole shared object";

// "Ok", "BadImage" and so on.
std::string ToText(LoadResult result);

// Loads native shared objects from their bytes. Loading runs their code, so the bytes must be trusted. What has been
// loaded stays for the life of the process, and loading the same bytes again changes nothing. Main thread only.
struct ModuleRuntime {
  // A library that later ones and code modules may link against, by its soname. It may hold more than they use. A
  // failure's cause goes to the log as a warning.
  static LoadResult LoadSupportLibrary(ByteView image);

  // Throws ModuleError for bytes that do not load, lack STORYSHELL_MODULE or have another interface version.
  static const Module& LoadModule(ByteView image);

  // The first type of that simple or full name in the newest module that has one. Throws ModuleError if none has.
  static const ModuleType& TypeNamed(std::string_view name);
};

}  // namespace storyshell
