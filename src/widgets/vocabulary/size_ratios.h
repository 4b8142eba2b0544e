#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/json/ordered_map.h"

namespace storyshell::AVG {

// Two size ratios for each PopSizeType but Default and Null. The story decides which applies to which orientation of
// the screen. Main thread only.
struct SizeRatios {
  static OrderedMap<std::string, std::vector<glm::vec3>> sizeRatios;

  // The table's own list: changing it changes the table. Throws std::out_of_range for a name that is not in it.
  static std::vector<glm::vec3>& GetSizeRatio(std::string_view sizeName) { return sizeRatios.at(sizeName); }
};

}  // namespace storyshell::AVG
