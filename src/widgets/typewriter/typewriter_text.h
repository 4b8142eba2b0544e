#pragma once

#include <memory>
#include <string_view>

#include "widgets/typewriter/type_writer_speed_type.h"
#include "widgets/typewriter/typewriter.h"

namespace storyshell {

// Types one text. In place of the last piece comes the whole text, tags included, and then the callback.
class TypewriterText : public Typewriter {
 public:
  // Ends any earlier run without its callback. The first step is taken before this returns, so a text of at most one
  // piece has finished by then. `spd` is a name in AVG::TypeWriterSpeedType; any other throws std::out_of_range, and
  // leaves the typewriter idle and the label empty.
  void Play(NullableText content, Callback complete, std::string_view spd);
  // Ends any run without its callback, and shows `content`.
  void ShowText(const NullableText& content);
  // Ends any run and shows its whole text. When idle it does the same for the last run, callback included.
  void Stop(bool needCallBack) { OnFinishWriter(needCallBack); }

  // The steps of a run, `speed` seconds apart; not started yet.
  Routine OnStartWriter(float speed);

 private:
  void OnFinishWriter(bool needCallBack);

  // Shared with a call in progress, which may replace it.
  std::shared_ptr<const Callback> onComplete;
};

}  // namespace storyshell
