/*
 * Finds the format and the samples in a WAV file's chunks, and converts 16-bit samples to floats.
 * FindWavSamples checks the file header, walks the chunks with FindChunk and refuses encodings
 * that DecodeWav could not convert. Reads go through Slice, so a size or offset beyond the end
 * throws instead of reading past it. The result's `data` is a view, valid while the file's bytes
 * are.
 */
#include "platform/assets/wav.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/text/concat.h"

namespace storyshell {
namespace {

// "RIFF", a 32-bit size that is not looked at here, and "WAVE".
constexpr std::size_t kFileHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kOpenSize = 0xFFFFFFFF;

// The start of the "fmt " chunk.
struct Format {
  // The fields lie as in the file, 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes without padding, so ReadAt can
  // copy the struct whole. Their order and types must stay.
  std::uint16_t encoding;
  std::uint16_t channels;
  std::int32_t sample_rate;
  std::uint32_t bytes_per_second;
  std::uint16_t bytes_per_round;
  std::uint16_t bits_per_sample;
};

// In the extensible format, the encoding is the first two bytes of a sub-format that ends in these.
constexpr std::uint16_t kExtensible = 0xFFFE;
constexpr std::size_t kSubFormatOffset = 24;
constexpr std::string_view kSubFormatTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);

ByteView Slice(ByteView bytes, std::size_t offset, std::size_t size) {
  // Written as a subtraction because `offset + size` could wrap round; the first test keeps the
  // subtraction from going below zero.
  if (offset > bytes.size() || size > bytes.size() - offset) throw std::invalid_argument("the WAV file is cut short");
  return bytes.subspan(offset, size);
}

template <class T>
T ReadAt(ByteView bytes, std::size_t offset) {
  // Copied with memcpy, as the offset need not be aligned for T.
  T value;
  std::memcpy(&value, Slice(bytes, offset, sizeof value).data(), sizeof value);
  return value;
}

ByteView FindChunk(ByteView file, std::string_view id) {
  for (std::size_t offset = kFileHeaderBytes;;) {
    if (offset >= file.size()) throw std::invalid_argument(Concat("the WAV file has no \"", id, "\" chunk"));
    const std::string_view found = AsText(Slice(file, offset, id.size()));
    const std::uint32_t size = ReadAt<std::uint32_t>(file, offset + id.size());
    // Applies to chunks passed on the way too, since without a size the next chunk cannot be
    // found.
    if (size == kOpenSize) {
      throw std::invalid_argument(
          Concat("the size of the \"", found, "\" chunk is left open (0xFFFFFFFF), as in a recording never finished"));
    }
    if (found == id) return Slice(file, offset + kChunkHeaderBytes, size);
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk of 5 bytes
    // moves the offset by 8 + 5 + 1 = 14.
    offset += kChunkHeaderBytes + size + size % 2;
  }
}

WavSamples::Encoding EncodingOf(ByteView format_chunk) {
  std::uint16_t encoding = ReadAt<std::uint16_t>(format_chunk, 0);
  if (encoding == kExtensible) {
    const ByteView sub_format = Slice(format_chunk, kSubFormatOffset, sizeof encoding + kSubFormatTail.size());
    if (AsText(sub_format.subspan(sizeof encoding)) != kSubFormatTail) {
      throw std::invalid_argument("the sub-format of the extensible WAV file is not one of PCM or float samples");
    }
    encoding = ReadAt<std::uint16_t>(sub_format, 0);
  }
  // The value may be none of the enumerators; FindWavSamples refuses those.
  return static_cast<WavSamples::Encoding>(encoding);
}

}  // namespace

WavSamples FindWavSamples(ByteView file) {
  const std::string_view header = AsText(Slice(file, 0, kFileHeaderBytes));
  if (!header.starts_with("RIFF") || !header.ends_with("WAVE")) throw std::invalid_argument("not a WAV file");
  const ByteView format_chunk = FindChunk(file, "fmt ");
  // A "fmt " chunk shorter than the 16 bytes of Format throws here as cut short.
  const auto format = ReadAt<Format>(format_chunk, 0);
  const WavSamples samples{.data = FindChunk(file, "data"),
                           .encoding = EncodingOf(format_chunk),
                           .channels = format.channels,
                           .sample_rate = format.sample_rate};
  const bool floats = samples.encoding == WavSamples::kFloat && format.bits_per_sample == 32;
  // Encoding and width must fit together: 32-bit integers are refused, although both numbers are
  // known ones.
  if (!floats && (samples.encoding != WavSamples::kInteger || format.bits_per_sample != 16)) {
    throw std::invalid_argument("the samples are neither 16-bit integers nor 32-bit floats");
  }
  if (floats && samples.data.size() % sizeof(float) != 0) {
    throw std::invalid_argument("the samples are not whole 32-bit floats");
  }
  if (samples.channels <= 0 || samples.sample_rate <= 0) {
    throw std::invalid_argument("the WAV file gives no channels or no sample rate");
  }
  return samples;
}

AudioClip DecodeWav(ByteView file) {
  const WavSamples found = FindWavSamples(file);
  if (found.encoding == WavSamples::kFloat) return {found.data, found.channels, found.sample_rate};
  // The division drops an odd last byte: 5 bytes give 2 samples.
  std::vector<float> samples(found.data.size() / sizeof(std::int16_t));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Dividing by 32768 maps -32768 to -1 and 16384 to 0.5; the largest sample, 32767, stays just
    // under 1.
    samples[i] = static_cast<float>(ReadAt<std::int16_t>(found.data, i * sizeof(std::int16_t))) / 0x1p15F;
  }
  return {std::move(samples), found.channels, found.sample_rate};
}

}  // namespace storyshell
