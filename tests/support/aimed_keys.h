#pragma once

#include <string>
#include <vector>

namespace storyshell {

// `count` different keys of 16 printable ASCII characters that share one std::hash<std::string_view>, as an outsider
// can make them for the standard library of this platform: its hash of a text is unkeyed and can be undone 8 bytes
// at a time. Throws std::logic_error when that hash is not the one they are made for.
std::vector<std::string> KeysOfOneStandardHash(int count);

}  // namespace storyshell
