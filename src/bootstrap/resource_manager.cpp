#include "bootstrap/resource_manager.h"

#include <algorithm>
#include <chrono>

#include "platform/assets/asset_formats.h"
#include "platform/json/json_record.h"
#include "platform/modules/elf_image.h"
#include "platform/modules/module_runtime.h"
#include "platform/task/waits.h"

namespace storyshell {
namespace {

constexpr Duration kRequestTimeout = std::chrono::seconds(60);

PackageSources RemoteOnly(const std::string& host_url) {
  return {.remote = std::make_shared<ResourceManager::RemoteServices>(host_url, host_url)};
}

Task<PackageOperation> InitializeRemoteOnly(Package& package, const std::string& host_url) {
  EngineLog::Info("使用远程资源服务器 ", host_url, "，不加载本地buildin资源");
  return package.Initialize(RemoteOnly(host_url));
}

// Returns whether the operation succeeded.
bool Report(const PackageOperation& operation, std::string_view failure,
            std::string_view success = "资源包初始化成功！") {
  operation.succeeded ? EngineLog::Info(success) : EngineLog::Error(failure, operation.error);
  return operation.succeeded;
}

// The location in quotes, escaped as in JSON: a name from a module list may hold any character, a NUL included.
PackageError Missing(std::string_view what, std::string_view location) {
  return PackageError{Concat("the package has no ", what, ' ', ToCompact(Json(std::string(location))))};
}

}  // namespace

std::vector<std::string> ModuleNamesIn(const TextAsset& list) {
  return FromJson<std::vector<std::string>>(ParseJson(list.text()));
}

void RefuseUnlaunchable(const Manifest& manifest, const std::function<Bytes(const std::string&)>& read) {
  const auto text_asset = [&manifest](const std::string& location) {
    return manifest.assets.contains(location) && HoldsAnyBytes(location);
  };
  if (!text_asset(kModuleListName)) throw Missing("text asset", kModuleListName);
  std::vector<std::string> names;
  try {
    names = ModuleNamesIn(TextAsset(read(kModuleListName)));
  } catch (const JsonError& error) {
    throw PackageError(Concat('"', kModuleListName, "\" is not a JSON list of names: ", error.what()));
  }
  for (const std::string& name : names) {
    if (!text_asset(name)) throw Missing(Concat("text asset, listed in \"", kModuleListName, "\","), name);
  }
  if (std::ranges::find(names, kCodeModuleName) == names.end()) {
    throw PackageError(Concat('"', kModuleListName, "\" does not name the code module \"", kCodeModuleName, '"'));
  }
  // As a launch judges it. The support libraries need not load: a launch tells of each that does not, and goes on.
  if (const auto refusal = WhyNotCodeModule(read(kCodeModuleName))) {
    throw PackageError(Concat("the code module \"", kCodeModuleName, "\" would not load: ", *refusal));
  }
}

std::string ResourceManager::RemoteServices::MainAddress(std::string_view file_name) const {
  return Concat(_defaultHostServer, '/', file_name);
}

std::string ResourceManager::RemoteServices::FallbackAddress(std::string_view file_name) const {
  return Concat(_fallbackHostServer, '/', file_name);
}

void ResourceManager::OnCreate() {
  SingletonMono::OnCreate();
  _resLoader = std::make_unique<PackageResourceLoader>();
}

void ResourceManager::OnDestroy() {
  // A second manager, which removes itself as it is created, must not take the running story's package with it.
  if (Existing() == this) DestroyPackage(kDefaultPackageName).Forget();
}

Task<> ResourceManager::StartHotUpdate(std::string hostServerUrl, std::function<void()> complete, bool /*isFirstPlay*/,
                                       bool isUpDate) {
  PackageManager::instance().Reset();
  const std::shared_ptr<Package> package = PackageManager::instance().FindOrCreate(kDefaultPackageName);
  PackageManager::instance().SetDefault(kDefaultPackageName);

  co_await InitHostPackage(package, std::move(hostServerUrl));
  const std::string version = co_await GetPackageVersion(*package);
  if (version.empty()) co_return EngineLog::Error("项目资源包初始化失败：", version, "为空");
  Report(co_await UpdatePackageManifestAsync(*package, version), "项目资源包初始化失败：");
  // By now the default package may be that of a later launch, which this one must not start as well.
  if (!package->destroyed()) LoadAotMEtaAndStartGame(std::move(complete), isUpDate).Forget();
}

Task<> ResourceManager::InitHostPackage(std::shared_ptr<Package> package, std::string hostUrl) {
  EngineLog::Info("StreamingAssets路径: ", Engine::Current().settings().shipped_folder.string());
  try {
    PackageSources sources = RemoteOnly(hostUrl);
    sources.shipped_folder = PackageSources::DefaultShippedFolder();
    EngineLog::Info("配置本地buildin资源，优先使用本地资源，缺失时从远程服务器 ", hostUrl, " 下载");
    const PackageOperation shipped = co_await package->Initialize(std::move(sources));
    if (shipped.succeeded) co_return EngineLog::Info("资源包初始化成功（使用buildin资源）！");
    EngineLog::Warning("使用buildin资源初始化失败，将fallback到纯远程模式: ", shipped.error);
  } catch (const std::exception& error) {
    EngineLog::Warning("创建buildin文件系统参数失败，将使用纯远程模式: ", error.what());
  }
  Report(co_await InitializeRemoteOnly(*package, hostUrl), "资源包初始化失败：", "资源包初始化成功（纯远程模式）！");
}

Task<std::string> ResourceManager::GetPackageVersion(Package& package) {
  return package.RequestVersion(kRequestTimeout);
}

Task<PackageOperation> ResourceManager::UpdatePackageManifestAsync(Package& package, std::string version) {
  return package.UpdateManifest(std::move(version), kRequestTimeout);
}

Task<> ResourceManager::LoadAotMEtaAndStartGame(std::function<void()> complete, bool /*isUpdate*/) {
  const auto list = co_await LoadAsset<TextAsset>(kModuleListName);
  if (!list) throw Missing("text asset", kModuleListName);
  const std::vector<std::string> listed = ModuleNamesIn(*list);
  AOTMetaAssemblyFiles.insert(AOTMetaAssemblyFiles.end(), listed.begin(), listed.end());

  const std::vector<std::string> names = AOTMetaAssemblyFiles;  // the member may change during the wait
  const TextAssets assets = co_await LoadTogether(names);
  for (std::size_t i = 0; i < names.size(); ++i) s_assetDatas[names[i]] = assets[i];
  if (complete) complete();
}

Task<> ResourceManager::LoadMetadataForAOTAssemblies() {
  Logger::Log("第一次补充aot");
  std::vector<std::string> failed;
  for (const std::string& name : std::vector(AOTMetaAssemblyFiles)) {  // a copy, as loading runs foreign code
    if (name == kCodeModuleName) continue;
    const LoadResult result = ModuleRuntime::LoadSupportLibrary(ReadBytesFromStreamingAssets(name));
    if (result == LoadResult::kOk) continue;
    failed.push_back(name);
    Logger::LogError("初次加载失败: ", name, ", 错误代码: ", result);
  }

  for (const auto& asset : co_await LoadTogether(failed)) {
    if (!asset) {
      Logger::LogWarning("加载的资产为空，无法补充元数据。");
      continue;
    }
    s_assetDatas[asset->name] = asset;
    const LoadResult result = ModuleRuntime::LoadSupportLibrary(asset->bytes);
    if (result == LoadResult::kOk) {
      Logger::Log("成功补充元数据: ", asset->name);
    } else {
      Logger::LogError("补充元数据失败: ", asset->name, ", 错误代码: ", result);
    }
  }
}

Bytes ResourceManager::ReadBytesFromStreamingAssets(const std::string& dllName) const {
  const auto found = s_assetDatas.find(dllName);
  if (found == s_assetDatas.end()) return {};
  if (!found->second) throw Missing("text asset", dllName);
  return found->second->bytes;
}

Task<> ResourceManager::UpdateUiPackage(std::string hostServerUrl) {
  constexpr std::string_view kFailure = "ui资源包初始化失败：";
  const std::shared_ptr<Package> package = _uiPackage = PackageManager::instance().FindOrCreate(kUiPackageName);
  Report(co_await InitializeRemoteOnly(*package, hostServerUrl), kFailure);
  const std::string version = co_await GetPackageVersion(*package);
  if (version.empty()) co_return EngineLog::Error("ui资源包初始化失败packageVersion：", version, "为空");
  if (!Report(co_await UpdatePackageManifestAsync(*package, version), kFailure)) co_return;
  _isBuildOk = true;
  Logger::Log("Download : Succeed");
}

Task<> ResourceManager::DestroyPackage(std::string packageName) try {
  if (!PackageManager::instance().Find(packageName)) co_return;
  co_await PackageManager::instance().Destroy(packageName);
  EngineLog::Info("已销毁资源包: ", packageName);
} catch (const std::exception& error) {
  EngineLog::Warning("销毁资源包失败: ", packageName, ", 错误: ", error.what());
}

Task<ResourceManager::TextAssets> ResourceManager::LoadTogether(const std::vector<std::string>& names) {
  std::vector<Task<std::shared_ptr<TextAsset>>> loads;
  loads.reserve(names.size());
  for (const std::string& name : names) loads.push_back(LoadAsset<TextAsset>(name));
  return WhenAll(std::move(loads));
}

Task<Handle<SceneObject>> ResourceManager::Instantiate(std::string path) {
  const auto original = co_await LoadAsset<ObjectTemplate>(path);
  if (!original) throw Missing("scene object template", path);
  co_return original->Instantiate();
}

Task<std::shared_ptr<Asset>> ResourceManager::LoadFromUiPackage(std::string path) try {
  if (!_isBuildOk) co_return nullptr;
  co_return co_await _uiPackage->Load(std::move(path));
} catch (const std::exception&) {
  co_return nullptr;
}

}  // namespace storyshell
