#pragma once

#include "platform/assets/audio_clip.h"
#include "platform/bytes.h"

namespace storyshell {

// Reads a WAV file of 16-bit integer or 32-bit float samples. Throws std::invalid_argument for anything else.
AudioClip DecodeWav(ByteView file);

}  // namespace storyshell
