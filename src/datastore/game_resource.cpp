/*
 * Turns the raw bytes of a resource into a text, texture or audio asset. The type string decides
 * which getter yields something, and each call builds a new asset from the same bytes.
 */
#include "datastore/game_resource.h"

#include <stdexcept>

#include "bootstrap/logger.h"

namespace storyshell {

std::shared_ptr<TextAsset> GameResource::GetTextAsset() const {
  if (type != PreloadResourceType::TextAsset) return nullptr;
  if (!bytes || bytes->empty()) {
    Logger::LogError("Byte array is null or empty.");
    return nullptr;
  }
  return std::make_shared<TextAsset>(ToBytes(ToValidUtf8(AsText(*bytes))));
}

std::shared_ptr<Texture> GameResource::GetTexture2D() const {
  // Absent bytes become an empty view, so the decoders treat missing and empty input alike.
  const ByteView image = bytes ? ByteView(*bytes) : ByteView();
  auto texture = std::make_shared<Texture>();
  if (type == PreloadResourceType::Texture2DBone) {
    texture->LoadPngOrJpeg(image);
    return texture;
  }
  // The type is tested first, so bytes of an unrelated type never reach the WebP decoder.
  if (type != PreloadResourceType::Texture2DWebp || !texture->LoadWebp(image)) return nullptr;
  texture->readable = false;
  return texture;
}

std::shared_ptr<AudioClip> GameResource::GetAudioClip() const {
  if (type != PreloadResourceType::AudioClip) return nullptr;
  if (!bytes) throw std::invalid_argument("the resource has no samples");
  auto clip = std::make_shared<AudioClip>(*bytes, channels, sampleRate);
  clip->name = "GeneratedClip";
  return clip;
}

}  // namespace storyshell
