/*
 * Takes a package from its name to loadable assets. Initialize sets up the file source and may
 * adopt a shipped manifest, RequestVersion asks the host for a version, and UpdateManifest
 * downloads and adopts the manifest of a given one. Both ways to a manifest pass through Adopt,
 * which verifies it and replaces the loader that Load uses. Destroy may come while one of these is
 * suspended, so the destroyed flag is tested again after the wait, before anything is adopted.
 */
#include "platform/packages/package.h"

#include "platform/crypto/base64.h"
#include "platform/engine.h"
#include "platform/log/log.h"
#include "platform/packages/asset_loader.h"
#include "platform/packages/file_source.h"
#include "platform/storage/files.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

constexpr std::size_t kMostVersionBytes = std::size_t{64} << 10;  // leaves room for a server's error page

Bytes PublicKey() {
  const std::string& setting = Engine::Current().settings().package_public_key;
  if (setting.empty()) throw PackageError(R"(no package is accepted without the setting "packagePublicKey")");
  try {
    return DecodeBase64(setting);
  } catch (const std::invalid_argument&) {
    throw PackageError(R"(the setting "packagePublicKey" is not Base64)");
  }
}

// The name check also turns away an error page sent in place of a version: "<html>" fails on its
// first character.
std::string VersionIn(std::string_view version_file) { return CheckedName(Trim(version_file), "the version"); }

}  // namespace

std::filesystem::path PackageSources::DefaultShippedFolder() {
  const std::filesystem::path& folder = Engine::Current().settings().shipped_folder;
  if (folder.empty()) throw PackageError(R"(the setting "shippedFolder" is empty)");
  return folder;
}

// What is thrown in the body, also after a suspension, becomes a failed PackageOperation. The
// source stays local until the end, so a refused shipped manifest leaves `source_` as it was.
Task<PackageOperation> Package::Initialize(PackageSources sources) try {
  if (destroyed_) throw DestroyedError();
  if (!sources.remote) throw PackageError("a package needs remote addresses");
  PublicKey();  // so that a missing key shows before anything is requested

  const auto source = std::make_shared<FileSource>();
  source->cache_folder = Engine::Current().settings().cache_folder / name_;
  // On the worker, and so ahead of whatever this source will cache.
  Engine::Current().Service<Worker>().Run([folder = source->cache_folder] { RemoveAbandonedDrafts(folder); });
  source->remote = std::move(sources.remote);
  if (sources.shipped_folder) {
    source->shipped_folder = *sources.shipped_folder / name_;
    // Folder and name are captured as copies, so the reading thread never touches the package. The
    // version file is read first because it names the manifest: "1.2.0" in the folder of "story"
    // leads to "story_1.2.0.manifest".
    const auto [version, manifest_file] = co_await RunOffThread([folder = *source->shipped_folder, name = name_] {
      const std::string shipped = VersionIn(AsText(ReadFile(folder / VersionFileName(name))));
      return std::pair(shipped, ReadFile(folder / ManifestFileName(name, shipped)));
    });
    Adopt(AsText(manifest_file), version, source);
  }
  source_ = source;
  co_return {};
} catch (const std::exception& error) {
  co_return {false, error.what()};
}

// An uninitialised or destroyed package also ends in the warning and an empty version. Passing
// that on to UpdateManifest fails, since an empty version is no valid name.
Task<std::string> Package::RequestVersion(Duration timeout) try {
  const std::string time_stamp = Concat('?', Engine::Current().time().UnixMilliseconds());
  const Bytes version_file = co_await Source()->Download(
      VersionFileName(name_), {.url = time_stamp, .timeout = timeout, .max_reply_bytes = kMostVersionBytes});
  co_return VersionIn(AsText(version_file));
} catch (const std::exception& error) {
  EngineLog::Warning("no version of the package \"", name_, "\": ", error.what());
  co_return "";
}

Task<PackageOperation> Package::UpdateManifest(std::string version, Duration timeout) try {
  // Held across the download, so that the new loader gets the very source its manifest came from,
  // even if `source_` is replaced meanwhile.
  const std::shared_ptr<const FileSource> source = Source();
  const Bytes manifest_file = co_await source->Download(ManifestFileName(name_, version),
                                                        {.timeout = timeout, .max_reply_bytes = kMostManifestBytes});
  Adopt(AsText(manifest_file), version, source);
  co_return {};
} catch (const std::exception& error) {
  co_return {false, error.what()};
}

// Unlike the operations above, this reports failure by throwing into the awaiting caller.
Task<std::shared_ptr<Asset>> Package::Load(std::string location) {
  if (destroyed_) throw DestroyedError();
  if (!loader_) throw PackageError(Concat("the package \"", name_, "\" has no manifest"));
  co_return co_await loader_->Load(std::move(location));
}

// Reaches only the loader in force, not those that an update has replaced.
void Package::UnloadUnusedAssets() {
  if (loader_) loader_->UnloadUnused();
}

Task<> Package::Destroy() {
  // Set before the first suspension, so that calls made or resumed while the loaders close are
  // refused.
  destroyed_ = true;
  std::vector<Task<>> closing;
  // Covers loaders of earlier manifests that still live; expired ones are skipped. The exchange
  // empties the list, so a second Destroy finds nothing to close.
  for (const auto& weak : std::exchange(all_loaders_, {})) {
    if (const auto loader = weak.lock()) closing.push_back(loader->Close(std::make_exception_ptr(DestroyedError())));
  }
  // Let go before the waits, so that UnloadUnusedAssets does nothing from here on.
  loader_.reset();
  for (Task<>& close : closing) co_await close;
}

PackageError Package::DestroyedError() const {
  return PackageError{Concat("the package \"", name_, "\" has been destroyed")};
}

// Destruction is tested first, as `source_` stays set after Destroy and would otherwise still be
// handed out.
std::shared_ptr<const FileSource> Package::Source() const {
  if (destroyed_) throw DestroyedError();
  if (!source_) throw PackageError(Concat("the package \"", name_, "\" is not initialised"));
  return source_;
}

void Package::Adopt(std::string_view manifest_file, std::string_view version,
                    std::shared_ptr<const FileSource> source) {
  if (destroyed_) throw DestroyedError();
  Manifest manifest = OpenManifest(manifest_file, PublicKey());
  // A genuine manifest must not pass for that of another package or version.
  if (manifest.package != name_ || manifest.version != version) {
    throw PackageError(
        Concat("the manifest is that of ", manifest.package, ' ', manifest.version, ", not of ", name_, ' ', version));
  }
  loader_ = std::make_shared<AssetLoader>(std::move(manifest), std::move(source));
  // A weak entry, so that the list lets Destroy find a replaced loader without keeping it alive.
  all_loaders_.push_back(loader_);
}

}  // namespace storyshell
