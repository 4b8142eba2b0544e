#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bootstrap/launch_records.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/task/task.h"

namespace storyshell {

// The start-up component: it answers the host app's messages, and launches the story. An embedding app needs only
//
//   LoadDll::AddToScene(engine.scene());
//   engine.scene().DeliverHostMessage(LoadDll::kObjectName, "StartGame", R"({"isFirstPlay":true,"url":"..."})");
class LoadDll : public Component {
 public:
  static constexpr std::string_view kObjectName = "LoadDll";
  static constexpr std::string_view kVersionPath = "/hotUpdate/get";

  // On an object named kObjectName, unless the scene already has that. A scene change destroys it like any other.
  static void AddToScene(Scene& scene);

  // Where on the asset host one build's default package lies. `environment` is "test" or "prod".
  static std::string AssetPath(std::string_view environment, std::int32_t build_version);

  // Asks which build to run and starts its download; the story starts after the task has ended. Failures are logged or
  // fail the task, and the host app is told nothing. A launch that is still downloading gives way to a later one.
  Task<> StartGame(std::string Jdata);

  // Bridge messages; see JSToU3DManager::OnAppResponse.
  void AndroidToUnity(const std::string& data);
  void IOSToUnity(const std::string& data) { AndroidToUnity(data); }

 protected:
  bool OnHostMessage(std::string_view method, const std::string& text) override;
  void OnQuit() override;

 private:
  // Returns whether `text` was a launch message.
  bool ReadLaunchMessage(const std::string& text);
  static Task<std::int32_t> GetVersion(std::string url, std::int32_t maxVersion);
  Task<> LoadGameData(bool isFirstPlay);

  std::optional<GamePlayData> _appData;
  int launches_ = 0;
};

}  // namespace storyshell
