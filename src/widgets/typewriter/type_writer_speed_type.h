#pragma once

#include <string>
#include <string_view>

#include "platform/json/ordered_map.h"

namespace storyshell::AVG {

struct TypeWriterSpeedType {
  static constexpr std::string_view VerySlow = "很慢";
  static constexpr std::string_view Slow = "慢";
  static constexpr std::string_view Moderation = "适中";
  static constexpr std::string_view Fast = "快";
  static constexpr std::string_view VeryFast = "很快";

  // Seconds per step, by speed name: infinity waits for ever, and NaN not at all. A story may add its own. Main
  // thread only.
  static OrderedMap<std::string, float> _speedMap;
};

}  // namespace storyshell::AVG
