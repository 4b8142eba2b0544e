#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/crypto/ed25519.h"
#include "platform/packages/content_index.h"
#include "platform/packages/manifest.h"

namespace storyshell {

// Publishes one version of a package as a flat folder of static files. The folder may already hold other versions and
// packages, and may be served meanwhile: players see nothing new until Publish has succeeded. A content file that the
// folder holds already, with the bytes that its name says, is not written again, and is read only if the folder's
// ContentIndex does not vouch for it. Failures throw: a failure to write the folder is a PackageError that names the
// file of the folder and the cause. Needs no engine.
class PackageBuilder {
 public:
  PackageBuilder(std::string_view package, std::string_view version, std::filesystem::path folder);

  // From now on content that Add and AddFolder take is refused when it holds this key in one of these forms: its PEM
  // with any line ends, the Base64 line of that, as UTF-16 too, its DER, or the 32 bytes of the key itself, also as
  // Base64 (padded or not, URL-safe or not) or as hexadecimal digits. A form that is encrypted, compressed or cut into
  // pieces is not found.
  void KeepSecret(const SigningKey& key);

  // Refuses a repeated location, content that would not load as the location's asset type, and content that holds a
  // private key: the kept one in a form above, or any key as a PEM block (see HoldsPemPrivateKey).
  void Add(const std::string& location, ByteView content);
  // Adds every file under `source`, which must not hold the output folder, not even through a link, at its path
  // relative to `source`. Files and folders whose names start with "." are left out. Whatever is not a regular file or
  // a folder is refused, and so is a file that changes while it is read. A file of an asset type that is not decoded
  // is read as a stream, so that its size needs no memory. Goes on past a refused file or folder, and then throws one
  // PackageError that names each with the reason; but a failure to write the folder ends it at once.
  void AddFolder(const std::filesystem::path& source);

  const Manifest& manifest() const { return manifest_; }

  // Refuses a package in which a material lacks one of its textures, and one whose manifest is longer than a player
  // reads. Everything is durable before the version file names it, and the version file takes the place of whatever
  // entry has its name, a link included.
  const Manifest& Publish(const SigningKey& key);

 private:
  struct Walk;

  void AddFile(const std::filesystem::path& path, const std::string& location);
  void AddStreamed(const std::filesystem::path& path, const std::string& location);
  // Writes the content file of `file` from the source at `path`, which must still hold those bytes.
  void CopyIn(const std::filesystem::path& path, const PackageFile& file);
  void AddEntries(Walk& walk, const std::filesystem::path& folder);
  void CheckLocation(const std::string& location) const;
  void Enter(const std::string& location, const PackageFile& file, const std::vector<std::string>& links);
  // Whether the content file is in the folder already, with the bytes that its name says.
  bool Holds(const PackageFile& file);
  // Whether the folder has a content file of that size.
  bool MayHold(std::size_t size);
  // After the content file of `file` has been written.
  void Written(const PackageFile& file);
  // Has the index vouch for the content file `name` as it is now.
  void Record(const std::string& name);
  void SaveIndex();

  Manifest manifest_;
  std::filesystem::path folder_;
  ContentIndex index_;
  std::optional<std::set<std::size_t>> content_sizes_;  // of the folder's content files, once MayHold has asked
  std::set<std::string> linked_;
  std::vector<Bytes> secret_forms_;
};

}  // namespace storyshell
