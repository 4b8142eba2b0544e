#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/scene/handle.h"

namespace storyshell {

class Graphic;

// Holds every graphic of the engine. At the end of a frame it rebuilds those that have been marked, each at most once.
// Main thread only.
class Canvas : public EngineService {
 public:
  static constexpr std::uint32_t kUv1 = 1;
  static constexpr std::uint32_t kUv2 = 2;

  static Canvas& Current() { return Engine::Current().Service<Canvas>(); }

  // A mask of the vertex members that a renderer must pass to shaders besides position, colour and uv0.
  std::uint32_t extra_channels = 0;

 private:
  friend class Graphic;

  void OnEndOfFrame() override;

  std::vector<Handle<Graphic>> marked_;
};

}  // namespace storyshell
