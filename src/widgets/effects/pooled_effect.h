#pragma once

#include <concepts>
#include <utility>

#include "platform/ui/mesh_effect.h"
#include "widgets/pools/list_pool.h"

namespace storyshell::OrlwinWorkSpace {

// An effect that works on the mesh in a list from `Pool`, so that a rebuild allocates nothing once that has grown.
template <std::derived_from<MeshEffect> Base, class Pool>
class PooledEffect : public Base {
 public:
  void ModifyMesh(MeshBuilder& mesh) override {
    if (!this->active()) return;
    auto list = Pool::Get();
    mesh.Rewrite(*list, [this](TriangleList& verts) { ModifyVertices(verts); });
    Pool::Release(std::move(list));
  }

 private:
  virtual void ModifyVertices(TriangleList& verts) = 0;
};

}  // namespace storyshell::OrlwinWorkSpace
