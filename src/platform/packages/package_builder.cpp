#include "platform/packages/package_builder.h"

#include <algorithm>
#include <utility>

#include "platform/assets/asset_formats.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell {

namespace fs = std::filesystem;

PackageBuilder::PackageBuilder(std::string_view package, std::string_view version, fs::path folder)
    : manifest_{CheckedName(package, "the package name"), CheckedName(version, "the version")},
      folder_(std::move(folder)) {
  fs::create_directories(folder_);
}

void PackageBuilder::Add(const std::string& location, ByteView content) {
  if (!IsValidUtf8(location)) throw PackageError(Concat("the location \"", ToValidUtf8(location), "\" is not UTF-8"));
  if (manifest_.assets.contains(location)) throw PackageError(Concat("the location \"", location, "\" is repeated"));
  if (!secret_.empty() && std::ranges::equal(content, secret_)) {
    throw PackageError(Concat('"', location, "\" is the signing key, which must not be published"));
  }
  for (const auto& link : DecodeAsset(location, {content.begin(), content.end()}).links) linked_.insert(link.location);
  const PackageFile file = PackageFile::Of(content);
  WriteFileAtomically(folder_ / file.FileName(), content);
  manifest_.assets.emplace(location, file);
}

void PackageBuilder::AddFolder(const fs::path& source) {
  fs::recursive_directory_iterator entry(source, fs::directory_options::follow_directory_symlink);
  for (; entry != end(entry); ++entry) {
    if (entry->path().filename().native().starts_with('.')) {
      entry.disable_recursion_pending();
    } else if (!entry->is_directory()) {
      Add(entry->path().lexically_relative(source).generic_string(), ReadFile(entry->path()));
    }
  }
}

const Manifest& PackageBuilder::Publish(const SigningKey& key) const {
  for (const std::string& location : linked_) {
    if (!manifest_.assets.contains(location)) throw PackageError(Concat("the texture \"", location, "\" is missing"));
  }
  WriteFileAtomically(folder_ / ManifestFileName(manifest_.package, manifest_.version),
                      AsBytes(SignManifest(manifest_, key)));
  WriteFileAtomically(folder_ / VersionFileName(manifest_.package), AsBytes(manifest_.version));
  return manifest_;
}

}  // namespace storyshell
