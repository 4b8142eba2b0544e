#pragma once

#include <string>

#include "platform/bytes.h"

namespace storyshell {

// The digest as 64 lower-case hexadecimal digits. Any thread.
std::string Sha256Hex(ByteView bytes);

}  // namespace storyshell
