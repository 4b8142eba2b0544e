#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <utility>

#include "platform/packages/package_manager.h"

namespace storyshell {

class IResourceLoader {
 public:
  virtual ~IResourceLoader() = default;

  // Null when there is no asset at `path`, or one of another type.
  template <std::derived_from<Asset> T>
  Task<std::shared_ptr<T>> LoadAsset(std::string path) {
    return AssetOfType<T>(LoadAnyAsset(std::move(path)));
  }
  virtual void UnLoadAsset(const std::string& path) = 0;

 private:
  virtual Task<std::shared_ptr<Asset>> LoadAnyAsset(std::string path) = 0;
};

// Loads from the default package.
class PackageResourceLoader : public IResourceLoader {
 public:
  // Does nothing: an asset goes with PackageManager::UnloadUnusedAssets, once nothing holds it.
  void UnLoadAsset(const std::string& /*path*/) override {}

 private:
  Task<std::shared_ptr<Asset>> LoadAnyAsset(std::string path) override {
    return PackageManager::instance().Load(std::move(path));
  }
};

}  // namespace storyshell
