/*
 * Keeps the label's text and lays it out as squares, starting a new row only at a newline.
 */
#include "platform/ui/text_label.h"

#include "platform/text/text.h"

namespace storyshell {

void TextLabel::SetText(std::u16string_view text) {
  if (text == text_) return;
  text_ = text;
  MarkForRebuild();
}

void TextLabel::Append(std::u16string_view text) {
  text_ += text;
  MarkForRebuild();
}

void TextLabel::PopulateMesh(MeshBuilder& mesh) const {
  constexpr std::u16string_view kBlanks = u" \t\r\u3000";
  const ColorBytes bytes = ToColorBytes(color());
  // The pen is the bottom left corner of the next square, hence one size below the top.
  glm::vec2 pen{area().min.x, area().max.y - kCharacterSize};
  for (const char16_t unit : text_) {
    if (unit == u'\n') {
      pen = {area().min.x, pen.y - kCharacterSize};
    } else if (!IsHighSurrogate(unit)) {
      // A surrogate pair gets its one square here, at its second half.
      if (kBlanks.find(unit) == std::u16string_view::npos) mesh.AddQuad({pen, pen + kCharacterSize}, bytes);
      pen.x += kCharacterSize;
    }
  }
}

}  // namespace storyshell
