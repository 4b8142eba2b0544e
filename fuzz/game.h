#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game_rig.h"

namespace storyshell::fuzz {

// A player in the test environment, with a record, data objects and listeners, whose server has turned hostile.
class Game : public GameRig {
 public:
  // The first field of `input` chooses an operation of the SDK or the data store; the others are the server's texts.
  explicit Game(std::string_view input);

  const std::vector<std::string>& texts() const { return texts_; }

  // Runs the operation to its end. Then the server behaves again, and a write must get through.
  void Play();

 private:
  std::string_view input_;
  std::vector<std::string> texts_;
};

}  // namespace storyshell::fuzz
