#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/text/text.h"
#include "platform/ui/text_label.h"

namespace storyshell {

// What the two typewriters share. They reveal text in the label of their own object, one UTF-16 code unit at a step, in
// scaled time. Markup tags are left out while typing.
class Typewriter : public Component {
 public:
  // May be null. It may start or stop a run, or destroy the typewriter.
  using Callback = std::function<void()>;

  bool IsPlay() const { return _isActive; }
  // A run goes on, and appends to the emptied label.
  void ClearText() { label().SetText({}); }

 protected:
  // Adds one if the object has none.
  TextLabel& label() const;
  // `_words` as it is typed; none for a null text.
  std::vector<std::u16string> Pieces() const;
  // Ends the run, if any, and empties the label.
  virtual void OnReset();

  NullableText _words = "";        // the text being typed, with its tags
  std::int32_t _typingOffset = 0;  // the next piece of it
  bool _isActive = false;
  RoutineHandle run_;

 private:
  void OnCreate() override { label(); }
};

}  // namespace storyshell
