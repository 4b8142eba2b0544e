#pragma once

#include "platform/ui/shadow.h"
#include "widgets/effects/pooled_effect.h"

namespace storyshell::OrlwinWorkSpace {

// The base of the outlines that are made of shadow copies. By itself it leaves the mesh as it is.
class ModifiedShadow : public PooledEffect<Shadow, ListPool<Vertex>> {
 public:
  void ModifyVertices(TriangleList& /*verts*/) override {}
};

}  // namespace storyshell::OrlwinWorkSpace
