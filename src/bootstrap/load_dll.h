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
  // fail the task, and the host app is told nothing. A launch that has not started its story yet gives way to a later
  // one. If it was the first play, the later one is that now; so too after a first play that failed.
  Task<> StartGame(std::string Jdata);

  // Bridge messages; see JSToU3DManager::OnAppResponse.
  void AndroidToUnity(const std::string& data);
  void IOSToUnity(const std::string& data) { AndroidToUnity(data); }

 protected:
  bool OnHostMessage(std::string_view method, const std::string& text) override;
  void OnQuit() override;

 private:
  // Each launch keeps its own flag: the next message, even an empty one, replaces _appData while this one waits.
  struct Launch {
    int number;
    bool first_play;
  };

  // Returns whether `text` was a launch message.
  bool ReadLaunchMessage(const std::string& text);
  static Task<std::int32_t> GetVersion(std::string url, std::int32_t maxVersion);
  Task<> LoadGameData(Launch launch);
  // Throws after a later launch or a scene change. Going on would destroy the later one's package, or start the story
  // twice.
  void EndIfOvertaken(Launch launch) const;

  std::optional<GamePlayData> _appData;
};

}  // namespace storyshell
