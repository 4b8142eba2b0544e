#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/assets/audio_clip.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/json/json_record.h"

namespace storyshell {

struct PreloadResourceType {
  static constexpr const char* TextAsset = "TextAsset";
  static constexpr const char* Texture2DWebp = "Texture2DWebp";
  static constexpr const char* Texture2DBone = "Texture2DBone";  // PNG or JPEG
  static constexpr const char* AudioClip = "AudioClip";          // little-endian 32-bit float samples
};

// Raw bytes and the asset that they stand for. Each getter gives null for a resource of another type.
struct GameResource {
  NullableText type;  // a PreloadResourceType
  std::optional<Bytes> bytes;
  std::int32_t sampleRate = 0;
  std::int32_t channels = 0;
  STORYSHELL_JSON_FIELDS(type, bytes, sampleRate, channels)

  // Null, with an error line, when there are no bytes.
  std::shared_ptr<TextAsset> GetTextAsset() const;
  // Bytes that do not decode give null as WebP, and a texture of one pixel as PNG or JPEG.
  std::shared_ptr<Texture> GetTexture2D() const;
  // Throws as AudioClip does, and when the bytes are absent.
  std::shared_ptr<AudioClip> GetAudioClip() const;
};

}  // namespace storyshell
