#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/clock.h"
#include "platform/packages/manifest.h"
#include "platform/packages/remote_addresses.h"
#include "platform/task/task.h"

namespace storyshell {

class AssetLoader;
struct FileSource;

// Where a package looks for its files.
struct PackageSources {
  // The folder of files shipped inside the app, from the settings. Throws PackageError when they name none.
  static std::filesystem::path DefaultShippedFolder();

  // Holds a published copy of each package in a folder of the package's name.
  std::optional<std::filesystem::path> shipped_folder;
  // Feeds the download cache. Required.
  std::shared_ptr<const RemoteAddresses> remote;
};

struct PackageOperation {
  bool succeeded = true;
  std::string error;
};

// The result of `load` if it is a T, else null.
template <std::derived_from<Asset> T>
Task<std::shared_ptr<T>> AssetOfType(Task<std::shared_ptr<Asset>> load) {
  co_return std::dynamic_pointer_cast<T>(co_await load);
}

// A named set of assets; made by the PackageManager. Initialise it, ask for its version, update its manifest to that,
// and load. Nothing is loaded that a manifest signed with the settings' key does not vouch for. Main thread only.
class Package : public std::enable_shared_from_this<Package> {
 public:
  explicit Package(std::string_view name) : name_(CheckedName(name, "the package name")) {}

  // Fails without a public key in the settings. With a shipped folder it also fails unless that holds the package,
  // whose manifest is then in force until the first successful update.
  Task<PackageOperation> Initialize(PackageSources sources);

  // The version that the asset host offers; a time stamp in the request defeats caches on the way. On failure it is
  // empty, and a warning gives the reason.
  Task<std::string> RequestVersion(Duration timeout);

  // On failure the manifest stays as it was.
  Task<PackageOperation> UpdateManifest(std::string version, Duration timeout);

  // Null when there is nothing at `location`. The pointer is the load's handle: the asset is not unloaded while a copy
  // of it exists. Loads run side by side, their downloads through the DownloadQueue. Fails when the package has no
  // manifest or is destroyed, and when the asset cannot be had intact.
  Task<std::shared_ptr<Asset>> Load(std::string location);

  bool destroyed() const { return destroyed_; }

 private:
  friend class PackageManager;

  void UnloadUnusedAssets();
  Task<> Destroy();

  PackageError DestroyedError() const;
  std::shared_ptr<const FileSource> Source() const;
  void Adopt(std::string_view manifest_file, std::string_view version, std::shared_ptr<const FileSource> source);

  std::string name_;
  std::shared_ptr<const FileSource> source_;  // once initialised
  std::shared_ptr<AssetLoader> loader_;       // once there is a manifest
  // That of an earlier manifest lives on while it has loads under way.
  std::vector<std::weak_ptr<AssetLoader>> all_loaders_;
  bool destroyed_ = false;
};

}  // namespace storyshell
