#pragma once

#include <cstddef>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace storyshell {

// Sound held in memory as float samples, the channels interleaved.
class AudioClip : public Asset {
 public:
  // Reads little-endian 32-bit floats; samples that do not make up a whole round of the channels are dropped.
  // Throws std::invalid_argument when the bytes are not whole floats, or the channel count or rate is not positive.
  AudioClip(ByteView sample_bytes, int channels, int sample_rate);
  // Takes the samples as they are, with the same checks.
  AudioClip(std::vector<float> samples, int channels, int sample_rate);

  int channels() const { return channels_; }
  int sample_rate() const { return sample_rate_; }
  const std::vector<float>& samples() const { return samples_; }
  std::size_t samples_per_channel() const { return samples_.size() / channels_; }
  Duration length() const { return Seconds(static_cast<double>(samples_per_channel()) / sample_rate_); }

 private:
  int channels_;
  int sample_rate_;
  std::vector<float> samples_;
};

}  // namespace storyshell
