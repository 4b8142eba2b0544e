/*
 * Two routines are nested: TypeLines, held in run_, walks the list and waits for OnStartWriter,
 * held in line_, to type each line. A reset has to stop both.
 */
#include "widgets/typewriter/typewriter_text_list.h"

#include <chrono>
#include <utility>

#include "platform/log/log.h"
#include "platform/task/waits.h"

namespace storyshell {
namespace {

constexpr Duration kLeadIn = std::chrono::milliseconds(500);
constexpr Duration kPauseAfterLine = std::chrono::seconds(2);

}  // namespace

void TypewriterTextList::Play(std::shared_ptr<const Lines> contents, Callback complete) {
  OnReset();
  _contentList = std::move(contents);
  _currentIndex = 0;
  _isActive = true;
  StartRoutine(TypeLines(std::move(complete)), run_);
}

Routine TypewriterTextList::OnStartWriter(float speed) {
  const auto pieces = Pieces();
  // Unlike TypewriterText, this types the last piece too, and waits after it: ten pieces at 0.08 s
  // take about 0.8 s.
  for (_typingOffset = 0; _typingOffset < std::ssize(pieces);) {
    label().Append(pieces[_typingOffset++]);
    co_await Delay(Seconds(speed));
  }
}

Routine TypewriterTextList::TypeLines(Callback complete) {
  co_await Delay(kLeadIn);
  // The size is read anew for each line, which is how late additions are found.
  for (; _contentList && _currentIndex < std::ssize(*_contentList); ++_currentIndex) {
    _words = (*_contentList)[_currentIndex];
    if (!_words || !_words->empty()) ClearText();
    StartRoutine(OnStartWriter(_charsPerSecond), line_);
    co_await line_.Ended();
    co_await Delay(kPauseAfterLine);
  }
  // A callback that plays, stops or destroys has ended this run, and what it left is not ours to reset.
  const RoutineHandle this_run = run_;
  // The handle is copied first because a Play from the callback puts another into run_, and
  // testing that one would reset the new run.
  if (complete) LogExceptions(complete);
  if (this_run) OnReset();
}

void TypewriterTextList::OnReset() {
  Typewriter::OnReset();
  std::exchange(line_, {}).Stop();
}

}  // namespace storyshell
