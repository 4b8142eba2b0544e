// Publishes the sample story on a loopback backend and plays it in a host process. Succeeds only if the story reports
// GameLoadFinished and the host then quits cleanly.

#include <cstdio>

#include <fmt/core.h>

#include "bootstrap/js_to_u3d_const.h"
#include "demo/backend/backend.h"
#include "demo/host_process.h"

namespace storyshell::demo {
namespace {

void Show(std::string_view label, std::string_view text) {
  fmt::print("{} {}\n", label, text);
  std::fflush(stdout);
}

void Play(const std::filesystem::path& folder) {
  Backend backend(folder / "backend");
  backend.Publish(StoryFiles::Sample());
  Show("==", "The sample story is published and signed, and served at https://" + backend.host());

  HostProcess host(backend.WriteSettings(folder / "player"), HostProcess::Log::kShown);
  const auto send = [&host](std::string_view method, std::string_view text) {
    Show("->", fmt::format("{} {}", method, text));
    host.Send(method, text);
  };
  send("StartGame", R"({"isFirstPlay":true,"url":"https://story.example/?env=prod&project_id=1"})");
  Show("<-", host.AwaitMessage(JSToU3DConst::GameLoadFinished));
  send("AndroidToUnity", R"({"name":"UpdateUserInfoNTF","data":{"nickname":"Mira"}})");
  Show("<-", host.AwaitMessage(JSToU3DConst::GameChapterShare));

  if (const int status = host.Quit(); status != 0) {
    throw std::runtime_error(fmt::format("the host ended with status {}", status));
  }
  Show("==", "The story ran, and the host has quit.");
}

}  // namespace
}  // namespace storyshell::demo

int main(int argc, char** argv) try {
  if (argc != 2) throw std::invalid_argument("give one argument, an empty folder to work in");
  storyshell::demo::Play(argv[1]);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "storyshell_demo: %s\n", error.what());
  return 1;
}
