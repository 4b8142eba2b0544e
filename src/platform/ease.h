#pragma once

#include <cstdint>

namespace storyshell {

// Stories store these numbers; 0 stands for "unset" there.
enum class Ease : std::int32_t { kLinear = 1, kSineIn = 2, kSineOut = 3 };

// The progress at time `t`, both from 0 to 1. Throws std::invalid_argument for a number that names no curve.
float Evaluate(Ease curve, float t);

}  // namespace storyshell
