#pragma once

#include "platform/engine.h"

namespace storyshell {

// The primary pointer: the first touch, or the left mouse button. Main thread only.
class Pointer : public EngineService {
 public:
  static Pointer& Current() { return Engine::Current().Service<Pointer>(); }

  // Called by the embedding program between frames.
  void Press() { went_down_ = true; }
  // True for the one frame that follows a press.
  bool went_down() const { return went_down_; }

 private:
  void OnEndOfFrame() override { went_down_ = false; }

  bool went_down_ = false;
};

}  // namespace storyshell
