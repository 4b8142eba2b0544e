#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/crypto/ed25519.h"

// The published form of a package, as docs/packages.md describes it. Any thread.
namespace storyshell {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of one asset, known by their size and digest.
struct PackageFile {
  static PackageFile Of(ByteView content);
  bool Matches(ByteView content) const { return *this == Of(content); }
  // On the asset host, among the shipped files and in the cache. It is made from the digest alone.
  std::string FileName() const { return sha256 + ".asset"; }

  bool operator==(const PackageFile&) const = default;

  std::size_t size = 0;
  std::string sha256;
};

// What one version of a package holds.
struct Manifest {
  std::string package;
  std::string version;
  std::map<std::string, PackageFile, std::less<>> assets;  // by location
};

// Package names and versions become parts of addresses and paths. Returns `name` if it is safe there: 1 to 64 ASCII
// letters, digits, ".", "_" and "-", the first a letter or digit. Throws PackageError, calling it `what`, if not.
std::string CheckedName(std::string_view name, std::string_view what);

// The longest manifest file that a player reads.
inline constexpr std::size_t kMostManifestBytes = std::size_t{32} << 20;

std::string VersionFileName(std::string_view package);
std::string ManifestFileName(std::string_view package, std::string_view version);

// The content of a manifest file: the signature's line, then the JSON text that it signs.
std::string SignManifest(const Manifest& manifest, const SigningKey& key);

// Reads a manifest file, looking at nothing in it before the signature has been verified. Throws PackageError.
Manifest OpenManifest(std::string_view file, ByteView public_key);

// Reads the JSON text alone. Throws PackageError for whatever is not a well-formed manifest.
Manifest ParseManifest(std::string_view json);

}  // namespace storyshell
