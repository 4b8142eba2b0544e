#pragma once

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

namespace storyshell {

// Like std::clamp, but a NaN counts as 0, so that none gets into a mesh.
inline float Clamp(float value, float low, float high) { return std::clamp(std::isnan(value) ? 0 : value, low, high); }

// How a setting that is NaN or infinite is read.
inline float FiniteOrZero(float setting) { return std::isfinite(setting) ? setting : 0; }

template <int kLength>
glm::vec<kLength, float> FiniteOrZero(glm::vec<kLength, float> setting) {
  for (int i = 0; i < kLength; ++i) setting[i] = FiniteOrZero(setting[i]);
  return setting;
}

}  // namespace storyshell
