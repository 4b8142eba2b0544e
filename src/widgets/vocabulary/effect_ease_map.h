#pragma once

#include <string>

#include "platform/ease.h"
#include "platform/json/ordered_map.h"

namespace storyshell::AVG {

struct EffectEaseMap {
  // By the name that a story gives the curve of an effect. Main thread only.
  static OrderedMap<std::string, Ease> _easeMap;
};

}  // namespace storyshell::AVG
