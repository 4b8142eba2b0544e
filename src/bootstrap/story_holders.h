#pragma once

#include <cstdint>
#include <string>

#include "bootstrap/singleton_mono.h"

// Small holders that are offered to stories. Nothing in the shell reads them.
namespace storyshell {

class UserInfoManager : public SingletonMono<UserInfoManager> {
 public:
  std::int64_t userId = 0;
  std::int64_t deviceId = 0;
  std::int64_t sessionId = 0;

  void Init(std::int64_t user_id, std::int64_t device_id, std::int64_t session_id) {
    userId = user_id;
    deviceId = device_id;
    sessionId = session_id;
  }
};

// Sits on the scene object of an in-game debug console.
class RemoveDevConsole : public SingletonMono<RemoveDevConsole> {
 public:
  // Destroys that object with all its components.
  void DestroyDevConsole() { object().Destroy(); }
};

// The design screen size, in portrait.
struct GameConfig {
  static inline std::int32_t ScreenHigh = 1334;
  static inline std::int32_t ScreenWidth = 750;
};

struct CustomGameResourceUrl {
  // The test resources of one title, on the test web host of the settings.
  static std::string Varnelle() { return "https://" + Engine::Current().settings().test_web_host + "/varnelle/"; }
};

}  // namespace storyshell
