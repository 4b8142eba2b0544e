#include <algorithm>
#include <array>
#include <future>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/figure.h"
#include "bench/measure.h"
#include "bootstrap/js_to_u3d_const.h"
#include "bootstrap/load_dll.h"
#include "bootstrap/resource_manager.h"
#include "datastore/models.h"
#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "platform/host_bridge.h"
#include "platform/http/http_client.h"
#include "platform/storage/files.h"
#include "platform/task/worker.h"
#include "platform/text/concat.h"
#include "tests/support/packages.h"
#include "tests/support/temp_folder.h"

namespace storyshell::bench {
namespace {

using namespace std::chrono_literals;
using demo::Backend;
using demo::HostProcess;
using demo::StoryFiles;

void Launch(HostProcess& host) {
  host.StartGame("https://story.example/?env=prod");
  host.AwaitMessage(JSToU3DConst::GameLoadFinished);
}

// A story that lists so many assets, on a backend that delays every reply.
class SlowBackend {
 public:
  explicit SlowBackend(int listed) {
    StoryFiles story{.module = ReadFile(INSTANT_STORY)};
    Bytes library = ReadFile(SUPPORT_LIBRARY);
    for (int i = 1; i < listed; ++i) {
      library.push_back(0);  // each differs, and so has to be downloaded and loaded
      story.support_libraries[Concat("support", i, ".so")] = library;
    }
    backend_.Publish(story);
    backend_.SetTamper([](const demo::ServerRequest& /*request*/, demo::ServerReply& reply) { reply.delay = 100ms; });
  }

  // In a new process with an empty cache. The process's own start-up does not count.
  Elapsed ColdLaunch() {
    const TempFolder player;
    HostProcess host(backend_.WriteSettings(player.path()));
    host.Send("AreYouThere", "");
    host.AwaitLog("AreYouThere");
    return TimeOf([&host] { Launch(host); });
  }

 private:
  TempFolder folder_;
  Backend backend_{folder_.path()};
};

struct SampleStage {
  SampleStage() { backend.Publish(StoryFiles::Sample()); }

  TempFolder folder;
  Backend backend{folder / "backend"};
  std::filesystem::path settings = backend.WriteSettings(folder / "player");
};

const Figure kLaunchParallel("launch_parallel_ratio", 1.5, [] {
  SlowBackend many(32);
  SlowBackend one(1);
  return ReportedTimeRatio([&many] { return many.ColdLaunch(); }, [&one] { return one.ColdLaunch(); });
});

const Figure kWarmLaunch("warm_launch_asset_bytes", 0, [] {
  SampleStage stage;
  const auto bytes_of_a_launch = [&stage] {
    const std::size_t before = stage.backend.asset_bytes();
    HostProcess host(stage.settings);
    Launch(host);
    return static_cast<double>(stage.backend.asset_bytes() - before);
  };
  if (bytes_of_a_launch() == 0) throw std::logic_error("the cold launch's downloads were not counted");
  return bytes_of_a_launch();
});

const Figure kHostMemory("host_rss_mib", 40, [] {
  const SampleStage stage;
  HostProcess host(stage.settings);
  // With all that the sample story does: both transports, the data store and the typewriter.
  host.StartGame(stage.backend.LaunchUrl("role=1&token=bench-0001&knock=1"));
  host.AwaitMessage(JSToU3DConst::AppTrackReq);
  host.Send("AndroidToUnity", R"({"name":"UpdateUserInfoNTF","data":{"nickname":"Mira"}})");
  host.AwaitMessage(JSToU3DConst::GameChapterShare);
  return ResidentMiB(host.pid());
});

// A game server that sends 1,200 replies of 1 MiB that nobody asked for, as fast as the host takes them, and then a
// notice, which the story answers. The host's growth at its peak, which is also the most that it can keep afterwards.
const Figure kStrayReplies("stray_reply_growth_mib", 64, [] {
  constexpr int kReplies = 1200;
  const std::string token = "bench-0002";
  SampleStage stage;
  HostProcess host(stage.settings);
  host.StartGame(stage.backend.LaunchUrl(Concat("role=2&token=", token, "&knock=2")));
  // The knock at the player's own door was told through the WebSocket, which is open by now.
  host.AwaitMessage(JSToU3DConst::AppTrackReq);
  demo::GameServer& server = stage.backend.game();
  const Json knock = server.WithModel([&](demo::GameModel& model) { return model.notices.at(token).back(); });

  const double before = ResidentMiB(host.pid());
  ResetPeakResident(host.pid());
  const std::string pad(std::size_t{1} << 20, 'x');
  for (int i = 0; i < kReplies; ++i) server.Push(token, {{"uri", "/stray"}, {"seq", Concat("stray", i)}, {"pad", pad}});
  const Json again = server.WithModel([&](demo::GameModel& model) {
    Json notice = knock;
    notice["msgSendTime"] = model.NowMs();
    return model.notices[token].emplace_back(std::move(notice));
  });
  server.Push(token, again);
  host.AwaitMessage(JSToU3DConst::AppTrackReq);
  return PeakResidentMiB(host.pid()) - before;
});

// Two players side by side, one over HTTP and one over the WebSocket, each sending notices to the other, on a server
// that drops a tenth of the requests unanswered. Each launch plays a few rounds, reads its assets whole from the cache
// (the first downloads them), lets them go, and changes the scene.
class Soak {
 public:
  static constexpr int kPlayers = 2;
  static constexpr std::array<std::string_view, kPlayers> kTransports = {"http", "websocket"};

  Soak() {
    // Of several sizes, as a story's screens are.
    constexpr std::array<std::size_t, 4> kAssetMiB = {3, 9, 17, 26};
    for (std::size_t i = 0; i < kAssetMiB.size(); ++i) {
      WriteFileAtomically(assets_ / Concat("asset", i), Bytes(kAssetMiB[i] << 20, 'a'));
    }
    backend_.Publish({.module = ReadFile(SOAK_STORY), .asset_folder = assets_.path()});
    TokenInfoData address_book;
    for (int role = 0; role < kPlayers; ++role) address_book.tokenInfoList.push_back({role, Token(role)});
    backend_.game().WithModel(
        [&](demo::GameModel& model) { model.Write("TokenInfoData100", ToCompact(ToJson(address_book))); });
    backend_.game().SetTamper([this](const demo::Exchange& /*exchange*/) {
      return demo::Mishap{random_() % 10 == 0 ? demo::Mishap::Kind::kIgnore : demo::Mishap::Kind::kNone};
    });
    players_.reserve(kPlayers);
    for (int role = 0; role < kPlayers; ++role) {
      players_.push_back(std::make_unique<HostProcess>(backend_.WriteSettings(folder_ / Concat("player", role))));
    }
  }

  // Every player once, at the same time.
  void Launch() {
    std::vector<std::future<void>> launches;
    launches.reserve(kPlayers);
    for (int role = 0; role < kPlayers; ++role) {
      launches.push_back(std::async(std::launch::async, [this, role, first = first_] {
        const int peer = (role + 1) % kPlayers;
        players_[role]->StartGame(backend_.LaunchUrl(Concat("role=", role, "&peer=", peer, "&token=", Token(role),
                                                            "&transport=", kTransports[role])),
                                  first);
        players_[role]->AwaitMessage("Played");
      }));
    }
    first_ = false;
    for (std::future<void>& launch : launches) launch.get();
  }

  // The lowest memory of each player after each of so many launches: what it keeps, whichever of its launches still
  // holds its assets when it is looked at.
  std::vector<double> LowestResidentMiB(int launches) {
    std::vector<double> lowest(players_.size(), std::numeric_limits<double>::infinity());
    for (int i = 0; i < launches; ++i) {
      Launch();
      for (std::size_t player = 0; player < players_.size(); ++player) {
        lowest[player] = std::min(lowest[player], ResidentMiB(players_[player]->pid()));
      }
    }
    return lowest;
  }

 private:
  static std::string Token(int role) { return Concat("soak-000", role + 1); }

  std::mt19937 random_{20240611};  // the server's thread only
  bool first_ = true;
  TempFolder folder_;
  TempFolder assets_;
  Backend backend_{folder_ / "backend"};
  std::vector<std::unique_ptr<HostProcess>> players_;
};

// The growth of the player that grew most, from launches 11 to 20 to launches 51 to 60. A host whose freed buffers
// settle in its allocator's arenas creeps with every launch, though nothing leaks.
const Figure kWriteSoak("write_soak_growth_mib", 1, [] {
  constexpr int kWindow = 10;
  Soak soak;
  for (int i = 0; i < kWindow; ++i) soak.Launch();
  const std::vector<double> before = soak.LowestResidentMiB(kWindow);
  for (int i = 0; i < 3 * kWindow; ++i) soak.Launch();
  const std::vector<double> after = soak.LowestResidentMiB(kWindow);
  double growth = 0;
  for (std::size_t i = 0; i < after.size(); ++i) growth = std::max(growth, after[i] - before[i]);
  return growth;
});

// The frames until `done`, when the worker is given the time to finish before each.
double FramesUntil(Rig& rig, const std::function<bool()>& done) {
  double frames = 0;
  for (; !done(); ++frames) {
    const auto idle = std::make_shared<std::promise<void>>();
    rig.engine().Service<Worker>().Run([idle] { idle->set_value(); });
    idle->get_future().wait();
    rig.Frame();
  }
  return frames;
}

const Figure kLocalAsset("local_asset_frames", 1, [] {
  Rig rig;
  InstallDefaultPackage(rig, {{"line.txt", "text"}});
  auto load = ResourceManager::instance().LoadAsset<TextAsset>("line.txt");
  const double frames = FramesUntil(rig, [&load] { return load.done(); });
  if (!load.Take()) throw std::logic_error("the asset was not loaded");
  return frames;
});

// Serves one folder, and names build 1. A reply reaches the main thread in the next frame; a fetch arrives where it
// was asked for, at once.
class InstantServices : public HttpClient {
 public:
  explicit InstantServices(std::filesystem::path folder) : folder_(std::move(folder)) {}

  Task<HttpResponse> Send(HttpRequest request) override {
    const TaskSource<HttpResponse> source;
    Task<HttpResponse> reply = source.task();
    Engine::Current().main_thread().Post([source, response = Answer(request)] { source.Resolve(response); });
    return reply;
  }
  void Fetch(HttpRequest request, std::function<void(HttpResponse)> arrived) override { arrived(Answer(request)); }

 private:
  HttpResponse Answer(const HttpRequest& request) const {
    if (request.method == HttpRequest::Method::kPost) return {.body = R"({"response":{"dataVersion":1}})"};
    const std::string name = std::filesystem::path(Split(request.url, '?')[0]).filename();
    return {.bytes = ReadFile(folder_ / name)};
  }

  std::filesystem::path folder_;
};

struct HostInbox : HostBridge {
  void Call(std::string_view /*class_name*/, std::string_view /*method*/, std::string_view text) override {
    loaded = loaded || text.find(JSToU3DConst::GameLoadFinished) != std::string_view::npos;
  }
  bool loaded = false;
};

const Figure kColdLaunch("cold_launch_frames", 6, [] {
  const TempFolder served;
  const auto host = std::make_shared<HostInbox>();
  Rig rig({.settings = {.version_host_prod = "version.example", .asset_host = "assets.example"},
           .host = host,
           .http = std::make_shared<InstantServices>(served.path())});
  Publish({{kModuleListName, Concat(R"([")", kCodeModuleName, R"("])")},
           {kCodeModuleName, std::string(AsText(ReadFile(INSTANT_STORY)))}},
          kDefaultPackageName, "1", served.path(), rig.package_key);
  LoadDll::AddToScene(rig.scene());
  rig.scene().DeliverHostMessage(LoadDll::kObjectName, "StartGame", R"({"isFirstPlay":true,"url":"https://h/?a=1"})");
  return FramesUntil(rig, [&host] { return host->loaded; });
});

const Figure kDownloadPeak("download_peak_ratio", 1.25, [] {
  constexpr std::size_t kMiB = 32;
  const TempFolder folder;
  const TempFolder assets;
  WriteFileAtomically(assets / "large", Bytes(kMiB << 20, 'x'));
  Backend backend(folder / "backend");
  backend.Publish({.module = ReadFile(LOADING_STORY), .asset_folder = assets.path()});
  HostProcess host(backend.WriteSettings(folder / "player"));
  Launch(host);

  const double before = ResidentMiB(host.pid());
  host.Send("AndroidToUnity", R"({"name":"AppDeviceData","data":{"asset":"large"}})");
  const Json loaded = ParseJson(host.AwaitMessage(JSToU3DConst::AppResourceUpdated));
  if (Member(loaded, "data") != kMiB << 20) throw std::logic_error("the asset was not loaded");
  return (PeakResidentMiB(host.pid()) - before) / kMiB;
});

}  // namespace
}  // namespace storyshell::bench
