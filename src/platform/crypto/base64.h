#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace storyshell {

// The standard alphabet of RFC 4648, padded, on one line.
std::string EncodeBase64(ByteView bytes);

// Skips white space. Throws std::invalid_argument for any other foreign character, and for a wrong length or padding.
Bytes DecodeBase64(std::string_view text);

}  // namespace storyshell
