/*
 * Picks an asset type from a location's extension, then either builds the asset from bytes or
 * merely checks them. DecodeAsset and CheckAsset share TypeAt and Decode, and both run inside
 * Named, which puts the location into the message of an error. Materials and object templates come
 * from JSON, where an absent member leaves the field's default. A material's textures are not
 * loaded here: they come back as links, whose slots point into the new asset for the caller to
 * fill.
 */
#include "platform/assets/asset_formats.h"

#include <filesystem>
#include <stdexcept>

#include "platform/assets/material.h"
#include "platform/assets/object_template.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/wav.h"
#include "platform/json/json_record.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

enum class AssetType { kText, kTexture, kAudioClip, kMaterial, kObjectTemplate };

// The extension alone decides, in any case of letters: "a/Cover.PNG" is a texture, while "notes"
// and a file called just ".png", which has no extension for std::filesystem, are text.
AssetType TypeAt(std::string_view location) {
  const std::string extension = ToLowerAscii(std::filesystem::path(location).extension().string());
  // These extensions need no telling apart, since Texture::Load finds the kind from the bytes: a
  // PNG image named "a.jpg" still loads.
  if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp") {
    return AssetType::kTexture;
  }
  if (extension == ".wav") return AssetType::kAudioClip;
  if (extension == ".material") return AssetType::kMaterial;
  if (extension == ".template") return AssetType::kObjectTemplate;
  return AssetType::kText;
}

template <int kLength>
void Read(const Json& json, glm::vec<kLength, float>& vector) {
  // The count must match exactly: for a colour, three numbers throw rather than leave the fourth
  // unset.
  const auto numbers = FromJson<std::vector<float>>(json);
  if (numbers.size() != kLength) throw JsonError(Concat("a list of ", kLength, " numbers was expected"));
  for (int i = 0; i < kLength; ++i) vector[i] = numbers[i];
}

// For whatever is not a glm vector. For a vector, overload resolution prefers the more specialised
// template above.
template <class T>
void Read(const Json& json, T& value) {
  value = FromJson<T>(json);
}

void ReadIfPresent(const Json& object, std::string_view name, auto& value) {
  if (const Json* member = FindMember(object, name)) Read(*member, value);
}

void ForEachProperty(const Json& material, std::string_view group, auto visit) {
  if (!FindMember(material, group)) return;
  for (const auto& [name, value] : ObjectMember(material, group).items()) visit(name, value);
}

DecodedAsset DecodeTexture(ByteView bytes) {
  const auto texture = std::make_shared<Texture>();
  texture->Load(bytes);
  return {texture};
}

DecodedAsset DecodeMaterial(const Json& json) {
  const auto material = std::make_shared<Material>();
  DecodedAsset decoded{material};
  ReadIfPresent(json, "shader", material->shader);
  // The map's operator[] makes the entry first, and Read then overwrites it.
  ForEachProperty(json, "colors", [&](auto& name, auto& value) { Read(value, material->colors[name]); });
  ForEachProperty(json, "integers", [&](auto& name, auto& value) { Read(value, material->integers[name]); });
  ForEachProperty(json, "textures", [&](const std::string& name, const Json& value) {
    Material::TextureSlot& slot = material->textures[name];
    ReadIfPresent(value, "offset", slot.offset);
    ReadIfPresent(value, "scale", slot.scale);
    const std::string location = MemberText(value, "texture");
    // A slot that names no texture still keeps its offset and scale, and adds no link.
    if (location.empty()) return;
    if (TypeAt(location) != AssetType::kTexture) throw JsonError(Concat('"', location, "\" is not a texture"));
    // The address stays good while further slots are added, because std::map does not move its
    // nodes, and `decoded.asset` keeps the material itself alive.
    decoded.links.push_back({location, &slot.texture});
  });
  return decoded;
}

DecodedAsset DecodeObjectTemplate(const Json& json) {
  const auto object = std::make_shared<ObjectTemplate>();
  ReadIfPresent(json, "active", object->active);
  ReadIfPresent(json, "scale", object->local_scale);
  ReadIfPresent(json, "components", object->components);
  return {object};
}

// Any type but text, which keeps its bytes.
DecodedAsset Decode(AssetType type, ByteView bytes) {
  switch (type) {
    case AssetType::kTexture:
      return DecodeTexture(bytes);
    case AssetType::kAudioClip:
      return {std::make_shared<AudioClip>(DecodeWav(bytes))};
    case AssetType::kMaterial:
      return DecodeMaterial(ParseJsonObject(DecodeText(bytes)));
    case AssetType::kObjectTemplate:
      return DecodeObjectTemplate(ParseJsonObject(DecodeText(bytes)));
    case AssetType::kText:
      break;
  }
  throw std::logic_error("a text asset is not decoded");
}

// What `decode` returns, with its errors naming the location.
auto Named(std::string_view location, auto decode) try { return decode(); } catch (const std::bad_alloc&) {
  // std::bad_alloc derives from std::exception, so its handler has to come first, or a lack of
  // memory would be reported as a malformed asset.
  throw std::runtime_error(Concat("the asset \"", location, "\" is too large to decode in the memory there is"));
} catch (const std::exception& error) {
  throw std::invalid_argument(Concat("the asset \"", location, "\" is malformed: ", error.what()));
}

}  // namespace

bool HoldsAnyBytes(std::string_view location) { return TypeAt(location) == AssetType::kText; }

DecodedAsset DecodeAsset(std::string_view location, Bytes bytes) {
  return Named(location, [&] {
    const AssetType type = TypeAt(location);
    // Text takes over the buffer without a copy. The other types just view it while they decode,
    // so nothing of theirs may point into `bytes` afterwards.
    DecodedAsset decoded =
        type == AssetType::kText ? DecodedAsset{std::make_shared<TextAsset>(std::move(bytes))} : Decode(type, bytes);
    decoded.asset->name = std::filesystem::path(location).filename();
    return decoded;
  });
}

std::vector<std::string> CheckAsset(std::string_view location, ByteView bytes) {
  return Named(location, [&] {
    std::vector<std::string> links;
    switch (const AssetType type = TypeAt(location)) {
      case AssetType::kText:
        break;
      case AssetType::kAudioClip:
        // Finding the samples runs the checks that DecodeWav depends on, without allocating the
        // float samples.
        FindWavSamples(bytes);
        break;
      default:
        // The decoded asset lives until the loop ends and its slots die with it, so the locations
        // alone are copied out.
        for (const auto& link : Decode(type, bytes).links) links.push_back(link.location);
    }
    return links;
  });
}

}  // namespace storyshell
