#pragma once

#include <cmath>
#include <cstdint>

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/geometric.hpp>

#include "platform/assets/material.h"
#include "platform/ui/clamp.h"

namespace storyshell {

using ColorBytes = glm::u8vec4;  // RGBA, each from 0 to 255

inline constexpr Color kWhite{1, 1, 1, 1};

inline Color ToColor(ColorBytes bytes) { return Color(bytes) / 255.0F; }

// Clamps each channel and takes the nearest byte, ties to even.
inline ColorBytes ToColorBytes(const Color& color) {
  const auto byte = [](float channel) { return static_cast<std::uint8_t>(std::rint(Clamp(channel, 0, 1) * 255)); };
  return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

// Whether the two differ by no more than rounding noise.
inline bool SameColor(const Color& a, const Color& b) { return glm::dot(a - b, a - b) < 9.99999944e-11F; }

}  // namespace storyshell
