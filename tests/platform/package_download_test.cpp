#include <atomic>

#include "bootstrap/resource_manager.h"
#include "platform/packages/package_manager.h"
#include "platform/storage/files.h"
#include "tests/platform/network_test.h"
#include "tests/support/packages.h"

namespace storyshell {
namespace {

using demo::LoopbackServer;
using demo::ServerReply;
using demo::ServerRequest;

// A package of more assets than may download at once, served over loopback to the real HTTP client, which hands the
// downloads to the worker to be checked, cached and decoded.
class RealDownloads : public NetworkTest {
 protected:
  static constexpr int kAssets = 60;

  RealDownloads() {
    PackageFiles files;
    for (int i = 0; i < kAssets; ++i) files.emplace(Location(i), Concat("asset ", i));
    Publish(files, "P", "v1", served, package_key);
  }

  static std::string Location(int i) { return Concat("a", i, ".txt"); }

  ServerReply Answer(const ServerRequest& request) {
    const std::filesystem::path file = served / std::filesystem::path(Split(request.target, '?')[0]).filename();
    if (!exists(file)) return {.status = 404};
    const bool asset = !file.filename().string().starts_with("P");
    if (asset) ++asset_requests;
    return {.body = std::string(AsText(ReadFile(file))), .delay = asset ? delay.load() : Duration{}};
  }

  // A package whose manifest is in force, downloading from `main` and else from the server.
  std::shared_ptr<Package> Ready(const std::string& main) {
    const auto package = PackageManager::instance().FindOrCreate("P");
    const auto remote = std::make_shared<ResourceManager::RemoteServices>(main, server.Url("/build"));
    EXPECT_TRUE(AwaitThreads(package->Initialize({std::nullopt, remote})).succeeded);
    const std::string version = AwaitThreads(package->RequestVersion(std::chrono::seconds(60)));
    EXPECT_TRUE(AwaitThreads(package->UpdateManifest(version, std::chrono::seconds(60))).succeeded);
    return package;
  }

  std::vector<Task<std::shared_ptr<Asset>>> LoadAll(Package& package) {
    std::vector<Task<std::shared_ptr<Asset>>> loads;
    loads.reserve(kAssets);
    for (int i = 0; i < kAssets; ++i) loads.push_back(package.Load(Location(i)));
    return loads;
  }

  const std::filesystem::path served = folder / "served";
  std::atomic<Duration> delay{};
  std::atomic<int> asset_requests = 0;
  const demo::ServerHandlers handlers{.on_request = std::bind_front(&RealDownloads::Answer, this)};
  LoopbackServer server{handlers, std::nullopt};
};

TEST_F(RealDownloads, AllArriveThroughTheFallbackWhenTheMainAddressRefuses) {
  const DeadPort refusing(DeadPort::kRefusing);
  const auto package = Ready(Concat("http://", refusing.host(), "/build"));
  auto loads = LoadAll(*package);
  for (int i = 0; i < kAssets; ++i) {
    const auto text = std::dynamic_pointer_cast<TextAsset>(AwaitThreads(std::move(loads[i])));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), Concat("asset ", i));
  }
  EXPECT_EQ(asset_requests, kAssets);
}

TEST_F(RealDownloads, ADestroyedPackageOrEngineOutlivesNoDownload) {
  delay = std::chrono::milliseconds(20);
  for (const bool engine_too : {false, true}) {
    const auto package = Ready(server.Url("/build"));
    auto loads = LoadAll(*package);
    SpinUntil([this] { return asset_requests > 0; });
    auto destroyed = PackageManager::instance().Destroy("P");
    if (engine_too) {
      Restart();
      continue;
    }
    AwaitThreads(std::move(destroyed));
    for (auto& load : loads) {
      SpinUntil([&load] { return load.done(); });
      EXPECT_THROW(load.Take(), PackageError);
    }
    // The downloads in flight still arrive, and are checked and cached, but not decoded.
    const int started = asset_requests;
    EXPECT_LE(started, 48);
    const std::filesystem::path cache = engine().settings().cache_folder / "P";
    SpinUntil([&cache, started] {
      std::error_code none;
      return std::distance(std::filesystem::directory_iterator(cache, none), {}) >= started;
    });
    asset_requests = 0;
  }
}

}  // namespace
}  // namespace storyshell
