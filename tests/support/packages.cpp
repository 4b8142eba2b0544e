/*
 * Builds signed packages on disk and makes one of them the engine's default. Installing publishes
 * into the shipped folder first, since initializing the package reads from there, and throws if
 * that fails.
 */
#include "tests/support/packages.h"

#include "bootstrap/resource_manager.h"
#include "platform/packages/package_builder.h"

namespace storyshell {

void Publish(const PackageFiles& files, std::string_view package, std::string_view version,
             const std::filesystem::path& folder, const SigningKey& key) {
  PackageBuilder builder(package, version, folder);
  for (const auto& [location, content] : files) builder.Add(location, AsBytes(content));
  builder.Publish(key);
}

void InstallDefaultPackage(Rig& rig, const PackageFiles& files) {
  const std::filesystem::path shipped = PackageSources::DefaultShippedFolder();
  Publish(files, kDefaultPackageName, "1", shipped / kDefaultPackageName, rig.package_key);

  PackageManager::instance().SetDefault(kDefaultPackageName);
  const auto package = PackageManager::instance().FindOrCreate(kDefaultPackageName);
  const auto nowhere = std::make_shared<ResourceManager::RemoteServices>("", "");
  // Waits in real time while the manual clock stands still, so that installing takes no game time.
  const PackageOperation operation = rig.AwaitThreads(package->Initialize({shipped, nowhere}));
  if (!operation.succeeded) throw PackageError(operation.error);
}

}  // namespace storyshell
