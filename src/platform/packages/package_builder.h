#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/crypto/ed25519.h"
#include "platform/packages/manifest.h"

namespace storyshell {

// Publishes one version of a package as a flat folder of static files. The folder may already hold other versions and
// packages, and may be served meanwhile: players see nothing new until Publish has succeeded. Failures throw. Needs no
// engine.
class PackageBuilder {
 public:
  PackageBuilder(std::string_view package, std::string_view version, std::filesystem::path folder);

  // From now on this content is refused, however it gets here: as a copy, or through a link.
  void KeepSecret(Bytes content) { secret_ = std::move(content); }

  // Refuses a repeated location, and content that would not load as the location's asset type.
  void Add(const std::string& location, ByteView content);
  // Adds every file under `source`, which must not hold the output folder, at its path relative to `source`. Files and
  // folders whose names start with "." are left out.
  void AddFolder(const std::filesystem::path& source);

  // Refuses a package in which a material lacks one of its textures.
  const Manifest& Publish(const SigningKey& key) const;

 private:
  Manifest manifest_;
  std::filesystem::path folder_;
  std::set<std::string> linked_;
  Bytes secret_;
};

}  // namespace storyshell
