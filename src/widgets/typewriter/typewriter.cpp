/*
 * Holds the label lookup, the splitting of the text and the reset that both typewriters build on.
 */
#include "widgets/typewriter/typewriter.h"

#include <utility>

#include "bootstrap/common_utils.h"
#include "platform/scene/scene_object.h"

namespace storyshell {

TextLabel& Typewriter::label() const {
  const Handle<TextLabel> present = object().GetComponent<TextLabel>();
  return *(present ? present : object().AddComponent<TextLabel>());
}

std::vector<std::u16string> Typewriter::Pieces() const {
  return CommonUtils::Pattern(_words).value_or(std::vector<std::u16string>());
}

void Typewriter::OnReset() {
  ClearText();
  _isActive = false;
  _typingOffset = 0;
  // The member is emptied before the old handle is stopped, so nothing that runs during Stop sees
  // a stale run.
  std::exchange(run_, {}).Stop();
}

}  // namespace storyshell
