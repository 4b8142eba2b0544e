#include "platform/engine.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "platform/host_bridge.h"
#include "platform/http/curl_http_client.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/storage/preferences.h"
#include "platform/task/scheduler.h"
#include "platform/task/worker.h"
#include "platform/websocket/beast_websocket_connector.h"

namespace storyshell {
namespace {

Engine* current = nullptr;

EngineOptions WithClock(EngineOptions options) {
  if (!options.clock) options.clock = std::make_shared<Clock>();
  return options;
}

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(WithClock(std::move(options))), time_(*options_.clock), scheduler_(std::make_unique<Scheduler>()) {
  if (current) throw std::logic_error("an engine already exists");
  current = this;
  EngineLog::SetSink(options_.log);
  // At every start, whatever the start goes on to use: a launch may touch neither folder, or only a package's part of
  // the cache, and the drafts would outlive any number of starts.
  Service<Worker>().Run([folders = std::array{settings().data_folder, settings().cache_folder}] {
    for (const std::filesystem::path& folder : folders) RemoveAbandonedDrafts(folder);
  });
}

Engine::~Engine() {
  Quit();
  scene_.DestroyAll();
  // Any destructor may start a task, post work or bring back a manager, a service or a client. So whatever has been
  // released is followed by another round.
  do {
    detail::Coroutine::StopAll();
  } while (scene_.Release() || SavePreferences() || ReleaseServices() || main_thread_.Clear());
  EngineLog::SetSink(nullptr);
  current = nullptr;
}

bool Engine::SavePreferences(bool also_failed) {
  using enum Preferences::Unsaved;
  std::function<void()> save =
      preferences_ ? preferences_->TakeSave(also_failed ? kTryAgain : kWaitForAChange) : nullptr;
  if (!save) return false;
  Service<Worker>().Run(std::move(save));
  return true;
}

bool Engine::ReleaseServices() {
  const bool any = !services_.empty() || options_.http || options_.websockets;
  while (!services_.empty()) {
    const auto service = std::move(services_.back().second);
    services_.pop_back();
  }
  options_.http.reset();
  options_.websockets.reset();
  return any;
}

Engine& Engine::Current() {
  if (!current) throw std::logic_error("there is no engine");
  return *current;
}

void Engine::Step() {
  if (std::exchange(stepping_, true)) throw std::logic_error("a frame cannot start inside another");
  time_.BeginFrame();
  scheduler_->BeginFrame();
  main_thread_.Drain();
  scene_.RunFrame();
  scheduler_->ResumeDue(time_.scaled());
  // NOLINTNEXTLINE(modernize-loop-convert): one service may bring in another
  for (std::size_t i = 0; i < services_.size(); ++i) LogExceptions([&] { services_[i].second->OnEndOfFrame(); });
  scene_.EndFrame();
  SavePreferences();
  stepping_ = false;
}

void Engine::Quit() {
  if (std::exchange(has_quit_, true)) return;
  scene_.Quit();
  SavePreferences(/*also_failed=*/true);
}

const std::filesystem::path& Engine::DataFolder() {
  const std::filesystem::path& folder = settings().data_folder;
  std::error_code left_to_the_first_write;
  std::filesystem::create_directories(folder, left_to_the_first_write);
  return folder;
}

Preferences& Engine::preferences() {
  if (!preferences_) preferences_ = std::make_unique<Preferences>(DataFolder() / ".preferences.json");
  return *preferences_;
}

HttpClient& Engine::http() {
  if (!options_.http) {
    options_.http = MakeCurlHttpClient(main_thread_, Service<Worker>().mailbox(), {.ca_file = settings().ca_file});
  }
  return *options_.http;
}

WebSocketConnector& Engine::websockets() {
  if (!options_.websockets) {
    options_.websockets = MakeBeastWebSocketConnector(main_thread_, {.ca_file = settings().ca_file});
  }
  return *options_.websockets;
}

HostBridge& Engine::host() const {
  if (!options_.host) throw std::logic_error("the embedding app has no host bridge");
  return *options_.host;
}

}  // namespace storyshell
