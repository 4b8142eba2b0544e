#include <stdexcept>

#include "bench/figure.h"
#include "bench/measure.h"
#include "bootstrap/js_to_u3d_const.h"
#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"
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

}  // namespace
}  // namespace storyshell::bench
