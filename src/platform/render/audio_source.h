#pragma once

#include <memory>

#include "platform/assets/audio_clip.h"
#include "platform/engine.h"
#include "platform/scene/component.h"

namespace storyshell {

// Says whether a clip is sounding, for a mixer to read. Sound runs in real time, whatever the time scale.
class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;

  // From the start. Does nothing without a clip, or while the source is not active.
  void Play() {
    if (clip && active()) ends_at_ = Now() + clip->length();
  }
  void Stop() { ends_at_ = {}; }
  bool playing() const { return Now() < ends_at_; }

 private:
  static Duration Now() { return Engine::Current().time().unscaled(); }
  void OnDisable() override { Stop(); }

  Duration ends_at_{};
};

}  // namespace storyshell
