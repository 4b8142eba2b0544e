#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

// What the bytes of a shared object tell before it is loaded. They may come from anywhere: nothing here reads outside
// them. Any thread.
namespace storyshell {

// Whether `image` is an ELF shared object whose program headers and segments all lie within its bytes. Every load
// checks this first, since the system's loader maps segments without looking at the file's length, and the process dies
// on touching one that has been cut off.
bool IsWholeSharedObject(ByteView image);

// Why a load refuses bytes that IsWholeSharedObject refuses.
inline constexpr std::string_view kNotWholeSharedObject = "the bytes are not a whole shared object";

// Why no load of the ELF `image` can succeed in this shell: it is built for another machine, word size or byte order.
// Nothing when it is built as the shell is, or is no ELF file at all.
std::optional<std::string> ForeignBuildOf(ByteView image);

// Why ModuleRuntime::LoadModule refuses `image` before it runs any of it: one of the reasons above, a program rather
// than a library, or no entry point of STORYSHELL_MODULE. Nothing when it goes on to load it, which can still fail,
// for a library that it needs and that is not loaded or for another interface version. The loader goes by this, and
// so can a tool that publishes a code module.
std::optional<std::string> WhyNotCodeModule(ByteView image);

}  // namespace storyshell
