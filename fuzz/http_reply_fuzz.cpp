// The input: an operation, then the replies to its requests. One that starts with "!" is the raw body; any other is the
// text that the body decrypts to.

#include "fuzz/game.h"
#include "fuzz/harness.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  Game game(input);
  for (const std::string& text : game.texts()) {
    if (text.starts_with('!')) {
      game.mishaps.push_back({demo::Mishap::Kind::kGarble, text.substr(1)});
    } else {
      game.AnswerNext(text);
    }
  }
  game.Play();
}

}  // namespace storyshell
