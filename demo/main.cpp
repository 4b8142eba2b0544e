// Publishes a story on a loopback backend and plays it in host processes. Succeeds only if the story reports
// GameLoadFinished and every host then quits cleanly.

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "bootstrap/js_to_u3d_const.h"
#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "platform/storage/files.h"

namespace storyshell::demo {
namespace {

namespace fs = std::filesystem;

void Show(std::string_view label, std::string_view text) {
  fmt::print("{} {}\n", label, text);
  std::fflush(stdout);
}

// A host process whose messages are shown as they pass.
class Player {
 public:
  // Returns once the story has loaded.
  Player(std::string name, const Backend& backend, const fs::path& folder, std::string_view query)
      : name_(std::move(name)), host_(backend.WriteSettings(folder / name_), HostProcess::Log::kShown) {
    Send("StartGame", ToCompact({{"isFirstPlay", true}, {"url", backend.LaunchUrl(query)}}));
    Await(JSToU3DConst::GameLoadFinished);
  }

  void Send(std::string_view method, std::string_view text) {
    Show(name_ + " ->", fmt::format("{} {}", method, text));
    host_.Send(method, text);
  }
  void Await(std::string_view message) { Show(name_ + " <-", host_.AwaitMessage(message)); }
  void Quit() {
    if (const int status = host_.Quit()) throw std::runtime_error(fmt::format("a host ended with status {}", status));
  }

 private:
  std::string name_;
  HostProcess host_;
};

void PlaySample(const Backend& backend, const fs::path& folder) {
  Player mira("Mira", backend, folder, "role=1&token=demo-0001");
  mira.Send("AndroidToUnity", R"({"name":"UpdateUserInfoNTF","data":{"nickname":"Mira"}})");
  mira.Await(JSToU3DConst::GameChapterShare);

  Player theo("Theo", backend, folder, "role=2&token=demo-0002&knock=1");
  mira.Await(JSToU3DConst::AppTrackReq);
  theo.Quit();
  mira.Quit();
}

void Play(const fs::path& folder, const fs::path& module, const fs::path& assets) {
  Backend backend(folder / "backend");
  backend.Publish(module.empty() ? StoryFiles::Sample()
                                 : StoryFiles{.module = ReadFile(module), .asset_folder = assets});
  Show("==", "The story is published and signed, and served at https://" + backend.host());
  if (module.empty()) {
    PlaySample(backend, folder);
  } else {
    Player("Player", backend, folder, "role=1&token=demo-0001").Quit();
  }
  Show("==", "The story ran, and every host has quit.");
}

}  // namespace
}  // namespace storyshell::demo

int main(int argc, char** argv) try {
  CLI::App app("Plays a story against a backend on this machine.");
  std::string folder;
  std::string module;
  std::string assets;
  app.add_option("folder", folder, "An empty folder to work in")->required();
  app.add_option("module", module, "The story's shared object; the sample story if left out");
  app.add_option("assets", assets, "The folder with its other assets");
  CLI11_PARSE(app, argc, argv);

  storyshell::demo::Play(folder, module, assets);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "storyshell_demo: %s\n", error.what());
  return 1;
}
