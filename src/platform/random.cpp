/*
 * Draws from a generator that each thread seeds on first use, so calls need no lock.
 */
#include "platform/random.h"

#include <random>

namespace storyshell {

int RandomInt(int least, int most) {
  thread_local std::mt19937 generator(std::random_device{}());
  // `least` must not exceed `most`.
  return std::uniform_int_distribution(least, most)(generator);
}

}  // namespace storyshell
