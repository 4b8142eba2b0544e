/*
 * Maps linear progress onto a curve; the sine curves span a quarter turn, so 0 stays 0 and 1 stays
 * 1.
 */
#include "platform/ease.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace storyshell {

float Evaluate(Ease curve, float t) {
  constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;
  switch (curve) {
    case Ease::kLinear:
      return t;
    case Ease::kSineIn:
      // Starts slowly: 0.5 gives about 0.29, against 0.71 for kSineOut.
      return 1 - std::cos(t * kQuarterTurn);
    case Ease::kSineOut:
      return std::sin(t * kQuarterTurn);
  }
  throw std::invalid_argument("unknown ease curve");
}

}  // namespace storyshell
