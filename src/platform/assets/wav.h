#pragma once

#include <cstdint>

#include "platform/assets/audio_clip.h"
#include "platform/bytes.h"

namespace storyshell {

// Where the samples of a WAV file lie, and what they are.
struct WavSamples {
  enum Encoding : std::uint16_t { kInteger = 1, kFloat = 3 };

  ByteView data;  // in the file
  Encoding encoding;
  int channels;
  int sample_rate;
};

// Reads the layout of a WAV file of 16-bit integer or 32-bit float samples, in the plain or the extensible format.
// Throws std::invalid_argument, giving the reason, for anything else.
WavSamples FindWavSamples(ByteView file);

// The file's sound. Throws as FindWavSamples does.
AudioClip DecodeWav(ByteView file);

}  // namespace storyshell
