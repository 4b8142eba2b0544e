#include <csignal>
#include <future>

#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "platform/packages/manifest.h"
#include "tests/apps/command.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using demo::HostProcess;
using demo::ServerReply;
using demo::ServerRequest;

class Host : public testing::Test {
 protected:
  Host() { backend.Publish(story); }

  void TamperWithModule(std::function<void(ServerReply&)> change) {
    backend.SetTamper([name = PackageFile::Of(story.module).FileName(), change = std::move(change)](
                          const ServerRequest& request, ServerReply& reply) {
      if (request.target.ends_with(name)) change(reply);
    });
  }
  static void Play(HostProcess& host, bool first = true) {
    host.StartGame("https://story.example/?env=prod", first);
    EXPECT_EQ(host.AwaitMessage("GameLoadFinished"), R"({"name":"GameLoadFinished","data":null})");
  }

  const TempFolder folder;
  const demo::StoryFiles story = demo::StoryFiles::Sample();
  demo::Backend backend{folder / "backend"};
  const std::filesystem::path settings = backend.WriteSettings(folder / "player");
};

TEST_F(Host, PlaysTheStoryAndCarriesMessagesBothWaysDespiteBadLines) {
  HostProcess host(settings);
  host.Send("StartGame", "");
  host.Send("NoSuchMethod", "{}");
  host.Send("AndroidToUnity", "{");
  Play(host);
  host.Send("IOSToUnity", R"({"name":"UpdateUserInfoNTF","data":{"nickname":"Mira"}})");
  EXPECT_THAT(host.AwaitMessage("GameChapterShare"), HasSubstr("The Lighthouse"));
  Play(host, /*first=*/false);
  EXPECT_EQ(host.Quit(), 0);
  EXPECT_THAT(host.log(), AllOf(HasSubstr("返回空对象！"), HasSubstr("[error] unknown host method \"NoSuchMethod\"\n"),
                                HasSubstr("[exception] malformed JSON"), HasSubstr("Mira, ")));
}

TEST_F(Host, QuitsCleanlyOnASignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    HostProcess host(settings);
    Play(host);
    EXPECT_EQ(host.Kill(signal), 0) << host.log();
  }
}

TEST_F(Host, TakesNothingFromAnUntrustedServer) {
  HostProcess host(backend.WriteSettings(folder / "wary", {{"caFile", ""}}));
  host.StartGame();
  host.AwaitLog("项目资源包初始化失败：为空");
  EXPECT_THAT(host.log(), AllOf(HasSubstr("certificate"), HasSubstr("build_version_0")));
  EXPECT_EQ(host.Quit(), 0);
  EXPECT_EQ(backend.asset_bytes(), 0);
}

TEST_F(Host, LaunchesAgainAfterABrokenDownload) {
  HostProcess host(settings);
  TamperWithModule([](ServerReply& reply) { reply.fault = ServerReply::Fault::kCutShort; });
  host.StartGame();
  host.AwaitLog("[error] cannot download");
  TamperWithModule([](ServerReply& reply) { reply.body.back() ^= 1; });
  host.StartGame();
  host.AwaitLog("does not match the manifest");
  backend.SetTamper({});
  Play(host);
}

TEST_F(Host, AKillInMidDownloadLeavesASoundCache) {
  const auto asked = std::make_shared<std::promise<void>>();
  TamperWithModule([asked](ServerReply& reply) {
    reply.fault = ServerReply::Fault::kStall;
    asked->set_value();
  });
  HostProcess killed(settings);
  killed.StartGame();
  ASSERT_EQ(asked->get_future().wait_for(HostProcess::kPatience), std::future_status::ready);
  EXPECT_EQ(killed.Kill(SIGKILL), 128 + SIGKILL);

  backend.SetTamper({});
  for (const bool warm : {false, true}) {
    const std::size_t before = backend.asset_bytes();
    HostProcess host(settings);
    Play(host);
    EXPECT_EQ(backend.asset_bytes() == before, warm);
  }
}

TEST_F(Host, ExplainsItselfAndReadsInputToItsLastByte) {
  EXPECT_THAT(RunCommand(folder.path(), "storyshell --help").output, HasSubstr("StartGame"));
  EXPECT_NE(RunCommand(folder.path(), "storyshell").status, 0);
  const CommandResult missing = RunCommand(folder.path(), "storyshell --settings absent.json");
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.output, HasSubstr("absent.json"));

  const CommandResult piped = RunCommand(
      folder.path(), R"(printf 'One\r\n\nTwo %040000d\nThree' 0 | storyshell --settings player/settings.json)");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output,
            "[error] unknown host method \"One\"\n[error] unknown host method \"Two\"\n"
            "[error] unknown host method \"Three\"\n");
}

}  // namespace
}  // namespace storyshell
