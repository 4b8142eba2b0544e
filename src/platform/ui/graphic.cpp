/*
 * Queues a changed graphic on the canvas once, and later rebuilds its mesh and runs the effects
 * over it.
 */
#include "platform/ui/graphic.h"

#include <utility>

#include "platform/log/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/mesh_effect.h"

namespace storyshell {

void Graphic::SetArea(const Rect& area) {
  area_ = {FiniteOrZero(area.min), FiniteOrZero(area.max)};
  MarkForRebuild();
}

void Graphic::SetColor(const Color& color) {
  color_ = color;
  MarkForRebuild();
}

void Graphic::MarkForRebuild() {
  // An inactive graphic stays unmarked, so OnEnable can still queue it.
  if (active() && !std::exchange(marked_, true)) Canvas::Current().marked_.emplace_back(this);
}

void Graphic::PopulateMesh(MeshBuilder& mesh) const { mesh.AddQuad(area_, ToColorBytes(color_)); }

void Graphic::Rebuild() {
  // Cleared first, so that a mark made during the rebuild queues the graphic again.
  marked_ = false;
  if (!active()) return;
  mesh_.Clear();
  PopulateMesh(mesh_);
  object().GetComponents(effects_);
  for (const Handle<MeshEffect>& effect : effects_) {
    if (effect) LogExceptions([&] { effect->ModifyMesh(mesh_); });
  }
}

}  // namespace storyshell
