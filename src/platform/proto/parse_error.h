#pragma once

#include <stdexcept>

namespace storyshell::proto {

// The input is not an encoding, binary or JSON, of the message that was asked for.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace storyshell::proto
