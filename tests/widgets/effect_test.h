/*
 * Runs mesh effects against a graphic whose vertices the test chooses. Rebuilt stores the
 * vertices, marks the graphic and runs a frame, so the mesh it returns has passed through the
 * effects added before.
 */
#pragma once

#include <utility>

#include "platform/ui/graphic.h"
#include "tests/support/engine_test.h"

namespace storyshell {

// A graphic with whatever vertices a test gives it.
class GivenGraphic : public Graphic {
 public:
  TriangleList vertices;
  mutable int rebuilds = 0;

 private:
  void PopulateMesh(MeshBuilder& mesh) const override {
    mesh.AddTriangles(vertices);
    ++rebuilds;
  }
};

class EffectTest : public EngineTest {
 protected:
  using EngineTest::EngineTest;

  static Vertex At(float x, float y, ColorBytes color = ColorBytes(255)) {
    return {.position{x, y, 0}, .color = color};
  }

  template <class Effect>
  Handle<Effect> Add(auto... stored) {
    return graphic->object().AddComponent<Effect>(stored...);
  }

  // What the effects make of `vertices`.
  TriangleList Rebuilt(TriangleList vertices) {
    graphic->vertices = std::move(vertices);
    graphic->MarkForRebuild();
    Frame();
    return graphic->mesh();
  }

  bool CausesRebuild(const std::function<void()>& change) {
    // This first frame uses up rebuilds that are already pending, so the counter read next moves
    // only if the change itself causes one.
    Frame();
    const int before = graphic->rebuilds;
    change();
    Frame();
    return graphic->rebuilds > before;
  }

  Handle<GivenGraphic> graphic = AddToNewObject<GivenGraphic>();
};

}  // namespace storyshell
