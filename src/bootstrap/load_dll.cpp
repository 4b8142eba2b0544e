#include "bootstrap/load_dll.h"

#include "bootstrap/js_to_u3d_manager.h"
#include "bootstrap/resource_manager.h"
#include "bootstrap/static_assembly.h"
#include "bootstrap/url_manager.h"
#include "platform/http/url.h"
#include "platform/modules/module_runtime.h"

namespace storyshell {
namespace {

constexpr std::int32_t kMaxVersion = 3;

// Without the check, the first segment of the path would be taken for the host.
std::string HttpsUrl(const std::string& host, std::string_view setting, std::string_view path) {
  if (host.empty()) throw SettingsError(Concat("the setting \"", setting, "\" is missing"));
  return Concat("https://", host, path);
}

std::string VersionUrl(bool test) {
  const Settings& settings = Engine::Current().settings();
  return test ? HttpsUrl(settings.version_host_test, "versionHostTest", LoadDll::kVersionPath)
              : HttpsUrl(settings.version_host_prod, "versionHostProd", LoadDll::kVersionPath);
}

// Of an ApiResponse. Its other members are not even read, so the service may put anything there.
std::int32_t BuildVersionIn(const Json& reply) {
  const Json& response = MemberOrNull(reply, "response");
  const Json version = response.is_object() ? MemberOrNull(response, "dataVersion") : Json();
  return version.is_null() ? 0 : ToInt32(version);
}

// What the launches so far have come to. It outlasts a scene change, as the code module does.
struct Launches : EngineService {
  static Launches& instance() { return Engine::Current().Service<Launches>(); }

  int latest = 0;
  bool first_play_asked_for = false;
};

const Module* LoadedModule() { return StaticAssembly::GetBytesFromStreamingAssets(kCodeModuleName); }

const Module& CodeModule(bool first_play) {
  if (first_play) {
    // Before loading, which cannot be undone: templates would take their types from the refused module.
    StaticAssembly::RefuseTakenName(kCodeModuleName);
    const Bytes image = ResourceManager::instance().ReadBytesFromStreamingAssets(kCodeModuleName);
    if (image.empty())
      throw ModuleError(Concat('"', kCodeModuleName, "\" is empty or not in \"", kModuleListName, '"'));
    StaticAssembly::SetAvgDefaultDll(kCodeModuleName, ModuleRuntime::LoadModule(image));
  }
  if (!LoadedModule()) throw ModuleError("no code module has been loaded: the first launch must have isFirstPlay true");
  return *LoadedModule();
}

void StartStory(const Module& module, SceneObject& object, bool first_play) {
  // Held, not just referred to: a singleton destroys itself when an earlier launch has left one, and is still called.
  std::shared_ptr<Component> entry;
  const ModuleType* entry_type = nullptr;
  for (const ModuleType& type : module.types) {
    if (type.name == "AppInit") object.AddComponent(type.create());
    if (type.name == "NativeCall") {
      entry = type.create();
      entry_type = &type;
      object.AddComponent(entry);
    }
  }
  if (!entry) return EngineLog::Error("无法添加 NativeCall 组件或类型未找到。");

  const ModuleMethod* method = entry_type->FindMethod("GamePlay");
  if (!method) return EngineLog::Error("方法 'GamePlay' 在类型 '", entry_type->name, "' 中未找到！");
  const std::function<void()> game_play = method->Bind(*entry, {first_play});
  try {
    game_play();
  } catch (...) {
    EngineLog::Error("调用 GamePlay 方法时发生异常:");
  }
}

}  // namespace

void LoadDll::AddToScene(Scene& scene) {
  if (!scene.FindObject(kObjectName)) scene.CreateObject(std::string(kObjectName))->AddComponent<LoadDll>();
}

std::string LoadDll::AssetPath(std::string_view environment, std::int32_t build_version) {
  return Concat("/liteGame/", environment, "/HybridBundle/android/maxVersion_", kMaxVersion, "/build_version_",
                build_version, "/StreamingAssets");
}

bool LoadDll::OnHostMessage(std::string_view method, const std::string& text) {
  if (method == "StartGame") {
    StartGame(text).Forget();
  } else if (method == "AndroidToUnity") {
    AndroidToUnity(text);
  } else if (method == "IOSToUnity") {
    IOSToUnity(text);
  } else {
    return false;
  }
  return true;
}

void LoadDll::OnQuit() { Engine::Current().orientation = ScreenOrientation::kPortrait; }

void LoadDll::AndroidToUnity(const std::string& data) { JSToU3DManager::instance().OnAppResponse(data); }

Task<> LoadDll::StartGame(std::string Jdata) {
  EngineLog::Info("APP调用进来了");
  EngineLog::Info(Jdata);
  if (!ReadLaunchMessage(Jdata)) co_return;
  // The host says so only once, so the first play falls to whichever launch comes next until one has loaded the module.
  Launches& launches = Launches::instance();
  launches.first_play_asked_for |= _appData->isFirstPlay;
  const bool first_play = _appData->isFirstPlay || (launches.first_play_asked_for && !LoadedModule());
  UrlManager::instance().SetToken(_appData->url);
  const bool test = Logger::IsTestEnvironment();

  const Launch launch{++launches.latest, first_play};
  const std::int32_t build_version = co_await GetVersion(VersionUrl(test), kMaxVersion);
  EndIfOvertaken(launch);
  const std::string host_server_url =
      HttpsUrl(Engine::Current().settings().asset_host, "assetHost", AssetPath(test ? "test" : "prod", build_version));
  ResourceManager& resources = ResourceManager::instance();
  // A launch that came to nothing may have listed libraries that this build lacks.
  if (launch.number > 1 && !LoadedModule()) resources.AOTMetaAssemblyFiles.clear();
  const auto complete = [self = Handle(this), launch] { self->LoadGameData(launch).Forget(); };
  resources.StartHotUpdate(host_server_url, complete, first_play, /*isUpDate=*/true).Forget();
}

void LoadDll::EndIfOvertaken(Launch launch) const {
  if (launch.number != Launches::instance().latest || destroyed()) {
    throw std::runtime_error("the launch has been overtaken, and ends");
  }
}

bool LoadDll::ReadLaunchMessage(const std::string& text) {
  if (text.empty()) {
    _appData.reset();
    EngineLog::Error("FromJson 返回空对象！");
    return false;
  }
  try {
    _appData = FromJson<GamePlayData>(ParseJson(text));
  } catch (const JsonError& error) {
    EngineLog::Error("解析JSON失败: ", error.what());
    return false;
  }
  EngineLog::Info("解析成功 - isFirstPlay: ", _appData->isFirstPlay, ", url: ", _appData->url);
  return true;
}

Task<std::int32_t> LoadDll::GetVersion(std::string url, std::int32_t maxVersion) {
  const std::string request = ToCompact(ToJson(RequestData{maxVersion}));
  const HttpResponse reply = co_await Engine::Current().http().Send(FormPost(std::move(url), {{"request", request}}));
  if (reply.ok()) co_return BuildVersionIn(ParseJsonObject(reply.body));
  if (!Trim(reply.error).empty()) Logger::LogError(reply.error);
  co_return 0;
}

Task<> LoadDll::LoadGameData(Launch launch) {
  EndIfOvertaken(launch);
  EngineLog::Info("LoadGameData 开始执行");
  if (!launch.first_play) {
    EngineLog::Info("第二次加载不需要补充元数据");
  } else if (!LoadedModule()) {  // a second first play is refused below, and must not load its libraries either
    co_await ResourceManager::instance().LoadMetadataForAOTAssemblies();
    EndIfOvertaken(launch);
  }
  EngineLog::Info("加载元数据完成");
  StartStory(CodeModule(launch.first_play), object(), launch.first_play);
}

}  // namespace storyshell
