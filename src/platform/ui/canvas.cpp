#include "platform/ui/canvas.h"

#include <cstddef>

#include "platform/log/log.h"
#include "platform/ui/graphic.h"

namespace storyshell {

void Canvas::OnEndOfFrame() {
  // What an effect marks meanwhile is added behind these, and waits for the next frame.
  const std::ptrdiff_t due = std::ssize(marked_);
  for (std::ptrdiff_t i = 0; i < due; ++i) {
    if (Graphic* graphic = marked_[i].get()) LogExceptions([graphic] { graphic->Rebuild(); });
  }
  marked_.erase(marked_.begin(), marked_.begin() + due);
}

}  // namespace storyshell
