#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/packages/package.h"

namespace storyshell {

// The engine's asset packages, by name. Main thread only.
class PackageManager : public EngineService {
 public:
  static PackageManager& instance() { return Engine::Current().Service<PackageManager>(); }

  // Null when there is none.
  std::shared_ptr<Package> Find(std::string_view name) const;
  std::shared_ptr<Package> FindOrCreate(std::string_view name);

  void SetDefault(std::string_view name) { default_name_ = name; }
  // Package::Load on the default package. Fails when there is none.
  Task<std::shared_ptr<Asset>> Load(std::string location) const;

  // Frees, in all packages, the loaded assets that nothing else holds. A later load reads them afresh.
  void UnloadUnusedAssets();

  // The name is free again at once; the task ends when the package's pending loads have failed. Assets that are held
  // stay usable.
  Task<> Destroy(std::string name);
  // Destroys every package.
  void Reset();

 private:
  std::map<std::string, std::shared_ptr<Package>, std::less<>> packages_;
  std::string default_name_;
};

}  // namespace storyshell
