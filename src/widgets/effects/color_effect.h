#pragma once

#include "widgets/effects/pooled_effect.h"

namespace storyshell::OrlwinWorkSpace {

// The base of the effects that recolour vertices. Their setters do nothing when given the value that is stored, and
// otherwise mark the graphic for rebuild.
class ColorEffect : public PooledEffect<MeshEffect, ListPoolEffect<Vertex>> {
 protected:
  template <class T>
  void Store(T& field, T value) {
    if (value != field) Refresh(field, value);
  }
  void Store(Color& field, const Color& value) {
    if (!SameColor(value, field)) Refresh(field, value);
  }
  // Compares before it clamps.
  void Store(float& field, float value, float low, float high) {
    if (value != field) Refresh(field, Clamp(value, low, high));
  }

 private:
  template <class T>
  void Refresh(T& field, const T& value) {
    field = value;
    MarkForRebuild();
  }
};

}  // namespace storyshell::OrlwinWorkSpace
