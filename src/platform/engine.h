#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/scene/scene.h"
#include "platform/settings.h"
#include "platform/task/main_thread_queue.h"

namespace storyshell {

class HostBridge;
class HttpClient;
class LogSink;
class Preferences;
class Scheduler;
class WebSocketConnector;

// What the embedding program supplies. Whatever is left null gets the real thing: the system's clocks, standard error,
// the network. There is no default host bridge.
// Each member has an initializer, so that designated initializers may leave any of them out without a warning.
struct EngineOptions {
  Settings settings{};
  std::shared_ptr<HostBridge> host{};
  std::shared_ptr<LogSink> log{};
  std::shared_ptr<Clock> clock{};
  std::shared_ptr<HttpClient> http{};
  std::shared_ptr<WebSocketConnector> websockets{};
};

// State that belongs to the engine rather than to the scene, and so outlasts scene changes. See Engine::Service.
class EngineService {
 public:
  EngineService() = default;
  EngineService(const EngineService&) = delete;
  EngineService& operator=(const EngineService&) = delete;
  virtual ~EngineService() = default;

  // After the frame's components and waits have run.
  virtual void OnEndOfFrame() {}
};

enum class ScreenOrientation { kAuto, kPortrait, kLandscape };

// What the shell stands on. It has no loop of its own: the embedding program creates it, calls Step once per frame and
// destroys it, all on one thread, the main thread, and never from inside a callback. One engine exists at a time.
class Engine {
 public:
  explicit Engine(EngineOptions options);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Quits, destroys the scene, and then destroys every suspended task without resuming it. Returns once the
  // preferences are written.
  ~Engine();

  // Throws when there is no engine.
  static Engine& Current();

  // One frame: time advances; then come results from other threads, the components, the waits that are due, the
  // services, the destruction that was put off, and last the start of a write of the preferences, if they changed.
  void Step();
  // Tells the components, once, that the application quits, and starts to save the preferences, also those whose
  // last write failed.
  void Quit();

  // The URL that opened the app, if any; set by the embedding program.
  std::string deep_link_url;
  // What the shell or the story asks of the screen; read by the embedding program.
  ScreenOrientation orientation = ScreenOrientation::kAuto;

  const Settings& settings() const { return options_.settings; }
  Time& time() { return time_; }
  Scene& scene() { return scene_; }
  Scheduler& scheduler() { return *scheduler_; }
  MainThreadQueue& main_thread() { return main_thread_; }
  // The persistent data folder, created if need be. What writes that were cut short by the end of an earlier process
  // left in it, or in the download cache, the worker starts to remove when the engine is made.
  const std::filesystem::path& DataFolder();
  Preferences& preferences();
  HttpClient& http();
  WebSocketConnector& websockets();
  // Throws when the embedding program gave none.
  HostBridge& host() const;

  // The engine's one S, made on first use. Services are destroyed after the scene and the tasks, newest first.
  template <std::derived_from<EngineService> S>
  S& Service() {
    for (const auto& [type, service] : services_) {
      if (type == typeid(S)) return static_cast<S&>(*service);
    }
    auto service = std::make_unique<S>();
    return static_cast<S&>(*services_.emplace_back(typeid(S), std::move(service)).second);
  }

 private:
  // Hands the worker the write of the preferences, if they changed, or if `also_failed` and their last write failed.
  // Returns whether it did.
  bool SavePreferences(bool also_failed = false);
  // The services and the network clients. Returns whether there were any.
  bool ReleaseServices();

  EngineOptions options_;
  Time time_;
  MainThreadQueue main_thread_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Preferences> preferences_;
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineService>>> services_;
  Scene scene_;
  bool stepping_ = false;
  bool has_quit_ = false;
};

}  // namespace storyshell
