/*
 * Lets the chat tests spell wire data as spaced hex text.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/bytes.h"

namespace storyshell::chat {

// "08 AC 02" gives those three bytes.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream digits(text);
  // Extraction skips whitespace and fails at the end of the text, so "" gives no bytes.
  for (unsigned byte = 0; digits >> std::hex >> byte;) bytes.push_back(static_cast<std::uint8_t>(byte));
  return bytes;
}

}  // namespace storyshell::chat
