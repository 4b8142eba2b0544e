#include "platform/assets/wav.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace storyshell {
namespace {

constexpr std::size_t kFileHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;

// The start of the "fmt " chunk.
struct Format {
  enum Encoding : std::uint16_t { kInteger = 1, kFloat = 3 };

  Encoding encoding;
  std::uint16_t channels;
  std::int32_t sample_rate;
  std::uint32_t bytes_per_second;
  std::uint16_t bytes_per_round;
  std::uint16_t bits_per_sample;
};

ByteView Slice(ByteView bytes, std::size_t offset, std::size_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) throw std::invalid_argument("the WAV file is cut short");
  return bytes.subspan(offset, size);
}

template <class T>
T ReadAt(ByteView bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, Slice(bytes, offset, sizeof value).data(), sizeof value);
  return value;
}

ByteView FindChunk(ByteView file, std::string_view id) {
  for (std::size_t offset = kFileHeaderBytes;;) {
    const std::size_t size = ReadAt<std::uint32_t>(file, offset + id.size());
    if (AsText(Slice(file, offset, id.size())) == id) return Slice(file, offset + kChunkHeaderBytes, size);
    offset += kChunkHeaderBytes + size + size % 2;
  }
}

}  // namespace

AudioClip DecodeWav(ByteView file) {
  const std::string_view header = AsText(Slice(file, 0, kFileHeaderBytes));
  if (!header.starts_with("RIFF") || !header.ends_with("WAVE")) throw std::invalid_argument("not a WAV file");
  const auto format = ReadAt<Format>(FindChunk(file, "fmt "), 0);
  const ByteView data = FindChunk(file, "data");
  if (format.encoding == Format::kFloat && format.bits_per_sample == 32) {
    return {data, format.channels, format.sample_rate};
  }
  if (format.encoding != Format::kInteger || format.bits_per_sample != 16) {
    throw std::invalid_argument("the samples are neither 16-bit integers nor 32-bit floats");
  }
  std::vector<float> samples(data.size() / sizeof(std::int16_t));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(ReadAt<std::int16_t>(data, i * sizeof(std::int16_t))) / 0x1p15F;
  }
  const ByteView sample_bytes(reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * sizeof(float));
  return {sample_bytes, format.channels, format.sample_rate};
}

}  // namespace storyshell
