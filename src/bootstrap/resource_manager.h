#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bootstrap/resource_loader.h"
#include "bootstrap/singleton_mono.h"
#include "platform/assets/object_template.h"
#include "platform/assets/text_asset.h"
#include "platform/packages/package.h"

namespace storyshell {

inline constexpr char kDefaultPackageName[] = "DefaultPackage";
inline constexpr char kUiPackageName[] = "UiPackage";
// A JSON array of the assets that a launch needs: the code module and its support libraries.
inline constexpr char kModuleListName[] = "AotDllNameList";
inline constexpr char kCodeModuleName[] = "AvgDefault.dll";

// The names in a module list, read as a launch reads them. Throws JsonError for a list that a launch refuses.
std::vector<std::string> ModuleNamesIn(const TextAsset& list);

// Throws PackageError for a default package that every first launch refuses before the story's code runs: one without a
// module list that ModuleNamesIn reads, whose list names what is not a text asset of the package or leaves out the code
// module, or whose code module the loader refuses from its bytes (see WhyNotCodeModule). `read` gives the bytes at a
// location of the manifest, and is called for the list and then for the code module.
void RefuseUnlaunchable(const Manifest& manifest, const std::function<Bytes(const std::string&)>& read);

// Prepares the story's asset packages at launch, and then loads assets for the story. The default package is destroyed
// with this component. Main thread only.
class ResourceManager : public SingletonMono<ResourceManager> {
 public:
  // A file's address is a host's URL, "/" and the file's name.
  class RemoteServices : public RemoteAddresses {
   public:
    RemoteServices(std::string defaultHostServer, std::string fallbackHostServer)
        : _defaultHostServer(std::move(defaultHostServer)), _fallbackHostServer(std::move(fallbackHostServer)) {}

    std::string MainAddress(std::string_view file_name) const override;
    std::string FallbackAddress(std::string_view file_name) const override;

   private:
    std::string _defaultHostServer;
    std::string _fallbackHostServer;
  };

  // Every launch appends the names in its module list.
  std::vector<std::string> AOTMetaAssemblyFiles;

  // From the default package. Null when there is no asset at `path`, or one of another type. Fails when the package is
  // not ready or the asset cannot be had intact.
  template <std::derived_from<Asset> T>
  Task<std::shared_ptr<T>> LoadAsset(std::string path) {
    return _resLoader->LoadAsset<T>(std::move(path));
  }
  void UnLoadAsset(const std::string& path) { _resLoader->UnLoadAsset(path); }

  // Puts a copy of the template at `path` into the scene, and yields its T, if it has one. Fails without a template.
  template <class T>
  Task<Handle<T>> LoadAndInstantiate(std::string path) {
    const Handle<SceneObject> copy = co_await Instantiate(std::move(path));
    co_return copy ? copy->GetComponent<T>() : Handle<T>();
  }

  // Prepares the optional package of interface assets. Failures are logged, and leave GetUiPackageState as it was.
  Task<> UpdateUiPackage(std::string hostServerUrl);
  bool GetUiPackageState() const { return _isBuildOk; }
  // LoadAsset for that package, but null in place of any failure.
  template <std::derived_from<Asset> T>
  Task<std::shared_ptr<T>> UiPackageLoadAsset(std::string path) {
    return AssetOfType<T>(LoadFromUiPackage(std::move(path)));
  }

  // Destroys all packages and prepares the default one. The listed assets load after the task has ended, and then
  // `complete` is called; after a failure, which is logged, it never is. The two flags have no effect.
  Task<> StartHotUpdate(std::string hostServerUrl, std::function<void()> complete, bool isFirstPlay, bool isUpDate);

  // Loads every listed asset but the code module as a support library. Those that are refused get one more try after
  // the rest; refusals are only logged.
  Task<> LoadMetadataForAOTAssemblies();

  // The bytes of a listed asset; none for a name that was never listed. Throws if the package lacked the asset.
  Bytes ReadBytesFromStreamingAssets(const std::string& dllName) const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  using TextAssets = std::vector<std::shared_ptr<TextAsset>>;

  static Task<> InitHostPackage(std::shared_ptr<Package> package, std::string hostUrl);
  static Task<std::string> GetPackageVersion(Package& package);
  static Task<PackageOperation> UpdatePackageManifestAsync(Package& package, std::string version);
  static Task<> DestroyPackage(std::string packageName);
  Task<> LoadAotMEtaAndStartGame(std::function<void()> complete, bool isUpdate);

  Task<TextAssets> LoadTogether(const std::vector<std::string>& names);
  Task<Handle<SceneObject>> Instantiate(std::string path);
  Task<std::shared_ptr<Asset>> LoadFromUiPackage(std::string path);

  std::unique_ptr<IResourceLoader> _resLoader;
  std::shared_ptr<Package> _uiPackage;
  bool _isBuildOk = false;
  std::map<std::string, std::shared_ptr<TextAsset>> s_assetDatas;
};

}  // namespace storyshell
