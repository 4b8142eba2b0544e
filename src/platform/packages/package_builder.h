#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

  // From now on content that holds this key is refused, however it gets here: as a copy, through a link, with other
  // line ends or spaces, in PEM, as its DER or its Base64 line, or as the 32 bytes of the key itself.
  void KeepSecret(const SigningKey& key);

  // Refuses a repeated location, content that would not load as the location's asset type, and content that holds a
  // private key: the kept one in any form, or any key as a PEM block.
  void Add(const std::string& location, ByteView content);
  // Adds every file under `source`, which must not hold the output folder, not even through a link, at its path
  // relative to `source`. Files and folders whose names start with "." are left out. Whatever is not a regular file or
  // a folder is refused, and so is a file that changes while it is read.
  void AddFolder(const std::filesystem::path& source);

  // Refuses a package in which a material lacks one of its textures.
  const Manifest& Publish(const SigningKey& key) const;

 private:
  Manifest manifest_;
  std::filesystem::path folder_;
  std::set<std::string> linked_;
  std::vector<Bytes> secret_forms_;
};

}  // namespace storyshell
