#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "widgets/typewriter/typewriter.h"

namespace storyshell {

// Types lines one after another at a fixed pace, half a second after Play and with two seconds after each. An empty
// line leaves the previous one on the label; a null line empties it. Tags are never shown.
class TypewriterTextList : public Typewriter {
 public:
  using Lines = std::vector<NullableText>;

  // Ends any earlier run without its callback. The list, which may be null, is shared: a line added to it in time is
  // typed too. `complete` is called while the last line still shows; then the label is emptied, unless the callback has
  // started another run.
  void Play(std::shared_ptr<const Lines> contents, Callback complete);
  // Empties the label and calls nothing.
  void Stop() { OnReset(); }

  // The steps of the current line, `speed` seconds apart; not started yet.
  Routine OnStartWriter(float speed);

 private:
  static constexpr float _charsPerSecond = 0.08F;  // despite its name, the seconds per step

  Routine TypeLines(Callback complete);
  void OnReset() override;

  std::shared_ptr<const Lines> _contentList;
  std::int32_t _currentIndex = 0;
  RoutineHandle line_;
};

}  // namespace storyshell
