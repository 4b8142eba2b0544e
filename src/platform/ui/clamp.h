#pragma once

#include <algorithm>
#include <cmath>

namespace storyshell {

// Like std::clamp, but a NaN counts as 0, so that none gets into a mesh.
inline float Clamp(float value, float low, float high) { return std::clamp(std::isnan(value) ? 0 : value, low, high); }

}  // namespace storyshell
