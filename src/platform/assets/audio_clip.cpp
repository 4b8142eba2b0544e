/*
 * Builds a clip from raw bytes or from ready samples, and keeps the sample count a multiple of the
 * channel count.
 */
#include "platform/assets/audio_clip.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace storyshell {

static_assert(std::endian::native == std::endian::little && sizeof(float) == 4, "samples are copied as they are");

// Delegating with an empty list first has the channel count checked before it is used as a divisor
// below.
AudioClip::AudioClip(ByteView sample_bytes, int channels, int sample_rate)
    : AudioClip(std::vector<float>(), channels, sample_rate) {
  if (sample_bytes.size() % sizeof(float) != 0) throw std::invalid_argument("the bytes are not whole 32-bit samples");
  const std::size_t count = sample_bytes.size() / sizeof(float);
  // With 7 floats and 2 channels, 7 - 7 % 2 = 6 are kept.
  samples_.resize(count - count % channels);
  // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
  if (!samples_.empty()) std::memcpy(samples_.data(), sample_bytes.data(), samples_.size() * sizeof(float));
}

AudioClip::AudioClip(std::vector<float> samples, int channels, int sample_rate)
    : channels_(channels), sample_rate_(sample_rate), samples_(std::move(samples)) {
  if (channels <= 0 || sample_rate <= 0) throw std::invalid_argument("an audio clip needs channels and a sample rate");
  samples_.resize(samples_.size() - samples_.size() % channels);
}

}  // namespace storyshell
