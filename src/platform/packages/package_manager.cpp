/*
 * Maps names to shared packages, so one that is taken out of the map lives on while a caller or
 * task still holds it.
 */
#include "platform/packages/package_manager.h"

#include <utility>

namespace storyshell {

std::shared_ptr<Package> PackageManager::Find(std::string_view name) const {
  const auto found = packages_.find(name);
  return found == packages_.end() ? nullptr : found->second;
}

std::shared_ptr<Package> PackageManager::FindOrCreate(std::string_view name) {
  if (auto package = Find(name)) return package;
  return packages_.emplace(name, std::make_shared<Package>(name)).first->second;
}

Task<std::shared_ptr<Asset>> PackageManager::Load(std::string location) const {
  // This copy keeps the package alive across the co_await, even if Destroy takes it out of the map
  // meanwhile.
  const std::shared_ptr<Package> package = Find(default_name_);
  if (!package) throw PackageError("there is no default package");
  co_return co_await package->Load(std::move(location));
}

void PackageManager::UnloadUnusedAssets() {
  for (const auto& [name, package] : packages_) package->UnloadUnusedAssets();
}

Task<> PackageManager::Destroy(std::string name) {
  if (const auto entry = packages_.extract(name)) co_await entry.mapped()->Destroy();
}

void PackageManager::Reset() {
  default_name_.clear();
  // The member is emptied before the first Destroy starts, so code that this reaches can change
  // packages_ without disturbing the loop.
  for (const auto& [name, package] : std::exchange(packages_, {})) package->Destroy().Forget();
}

}  // namespace storyshell
