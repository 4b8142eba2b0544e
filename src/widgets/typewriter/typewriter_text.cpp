/*
 * Play starts a routine that appends a piece at each step; OnFinishWriter then swaps in the whole
 * text and makes the call.
 */
#include "widgets/typewriter/typewriter_text.h"

#include <utility>

#include "platform/task/waits.h"

namespace storyshell {

void TypewriterText::Play(NullableText content, Callback complete, std::string_view spd) {
  OnReset();
  const float speed = AVG::TypeWriterSpeedType::_speedMap.at(spd);
  _isActive = true;
  onComplete = complete ? std::make_shared<Callback>(std::move(complete)) : nullptr;
  _words = std::move(content);
  // Comes last, because the first step already reads the text and may call onComplete.
  StartRoutine(OnStartWriter(speed), run_);
}

void TypewriterText::ShowText(const NullableText& content) {
  OnReset();
  if (content) label().SetText(ToUtf16(*content));
}

Routine TypewriterText::OnStartWriter(float speed) {
  const auto pieces = Pieces();
  while (_isActive) {
    // The size is signed, so no pieces give 0 >= -1 and finish at once. Three pieces type two,
    // then finish at offset 2.
    if (_typingOffset >= std::ssize(pieces) - 1) {
      OnFinishWriter(true);
      co_return;
    }
    label().Append(pieces[_typingOffset++]);
    co_await Delay(Seconds(speed));
  }
}

void TypewriterText::OnFinishWriter(bool needCallBack) {
  // OnReset leaves _words alone, so the reference passed here stays valid.
  ShowText(_words);
  // A call in progress shares the callback. Calling it again from there, through Stop(true), would never end.
  if (!needCallBack || onComplete.use_count() != 1) return;
  // This copy raises the count to 2 and keeps the callback alive if it calls Play. With no
  // callback the count is 0.
  const auto in_progress = onComplete;
  (*in_progress)();
}

}  // namespace storyshell
