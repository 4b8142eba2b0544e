#pragma once

#include <string>
#include <string_view>

#include "platform/ui/graphic.h"

namespace storyshell {

// A graphic that shows text. The shell has no fonts and reads no markup: the mesh has one square for each character
// that is not white space, in rows from the top left corner of the area.
class TextLabel : public Graphic {
 public:
  static constexpr float kCharacterSize = 16;

  // In UTF-16, so that it can end on the first half of a surrogate pair while it is being typed.
  const std::u16string& text() const { return text_; }
  void SetText(std::u16string_view text);
  void Append(std::u16string_view text);

 protected:
  void PopulateMesh(MeshBuilder& mesh) const override;

 private:
  std::u16string text_;
};

}  // namespace storyshell
