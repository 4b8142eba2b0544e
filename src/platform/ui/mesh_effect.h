#pragma once

#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mesh_builder.h"

namespace storyshell {

// Changes the mesh of the graphic on its own object.
class MeshEffect : public Component {
 public:
  // Called in every rebuild, also while the effect is not active. An error goes to the exception log, and the next
  // effect takes over.
  virtual void ModifyMesh(MeshBuilder& mesh) = 0;

 protected:
  // Null when there is none, or while the effect is not on an object yet.
  Handle<Graphic> graphic() const { return attached() ? object().GetComponent<Graphic>() : nullptr; }
  void MarkForRebuild() const {
    if (const Handle<Graphic> target = graphic()) target->MarkForRebuild();
  }

  void OnEnable() override { MarkForRebuild(); }
  void OnDisable() override { MarkForRebuild(); }
};

}  // namespace storyshell
