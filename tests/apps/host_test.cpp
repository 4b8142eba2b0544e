#include <array>
#include <csignal>
#include <exception>
#include <functional>
#include <future>
#include <thread>

#include "demo/backend/backend.h"
#include "demo/host_process.h"
#include "platform/packages/manifest.h"
#include "platform/storage/files.h"
#include "tests/apps/command.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using demo::HostProcess;
using demo::ServerReply;
using demo::ServerRequest;
using testing::Gt;
using testing::Lt;

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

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
  EXPECT_THAT(host.log(),
              AllOf(HasSubstr("返回空对象！"), HasSubstr("[error] unknown host method \"NoSuchMethod\"\n"),
                    HasSubstr("[exception] malformed JSON"), HasSubstr("Typed: Mira, 灯塔的灯又亮了。The lighthouse")));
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

// Plays a story that answers each AppDeviceData message with as much as it asks for.
class HostOfAnEcho : public Host {
 protected:
  HostOfAnEcho() { backend.Publish({.module = ReadFile(ECHO_STORY)}); }

  static void Echo(HostProcess& host, std::string_view mark, std::size_t size = 0) {
    host.Send("AndroidToUnity", ToCompact({{"name", "AppDeviceData"}, {"data", {{"mark", mark}, {"size", size}}}}));
  }
  // The host still reads its input and runs its frames.
  static void AwaitAnswer(HostProcess& host, std::string_view method) {
    host.Send(method, "{}");
    host.AwaitLog(Concat("unknown host method \"", method, '"'));
  }

  static constexpr std::size_t kMiB = std::size_t{1} << 20;
  static constexpr std::array kOutputs{HostProcess::Output::kSocket, HostProcess::Output::kPipe};
  // Each returns the exit status.
  static constexpr std::array<int (*)(HostProcess&), 3> kQuits{
      [](HostProcess& host) { return host.Quit(); },
      [](HostProcess& host) { return host.Kill(SIGINT); },
      [](HostProcess& host) { return host.Kill(SIGTERM); },
  };
};

TEST_F(HostOfAnEcho, KeepsAtItWhileNobodyReadsAndThenSendsWholeMessages) {
  HostProcess host(settings, HostProcess::Log::kKept, HostProcess::Output::kPipe);
  Play(host);
  constexpr int kSent = 10;  // 40 MiB, more than may wait
  for (int i = 0; i < kSent; ++i) Echo(host, "early", 4 * kMiB);
  AwaitAnswer(host, "StillAwake");
  EXPECT_EQ(Count(host.log(), "standard output: a message is dropped"), 1) << host.log();

  Echo(host, "late");
  int early = 0;
  while (host.AwaitMessage("AppDeviceData").find("late") == std::string::npos) ++early;  // each a whole line of JSON
  EXPECT_THAT(early, AllOf(Gt(0), Lt(kSent)));
  EXPECT_EQ(host.Quit(), 0);
}

TEST_F(HostOfAnEcho, QuitsInEachWayWhileNobodyReadsAndTellsWhatItDropped) {
  for (const HostProcess::Output output : kOutputs) {
    for (std::size_t way = 0; way < kQuits.size(); ++way) {
      HostProcess host(settings, HostProcess::Log::kKept, output);
      Play(host);
      Echo(host, "unread", kMiB);  // more than the pipe or the socket holds, and so begun
      Echo(host, "unbegun");
      AwaitAnswer(host, "StillAwake");
      EXPECT_EQ(kQuits.at(way)(host), 0) << way << host.log();
      EXPECT_THAT(host.log(), HasSubstr("[error] standard output: 2 lines were dropped at the end, since the reader "
                                        "took nothing for 5 s; the first had begun, and is cut short\n"));
    }
  }
}

TEST_F(HostOfAnEcho, SendsWhatWaitsWholeAtItsEndToAReaderWhoReadsOnlyThen) {
  // Each begins to quit.
  constexpr std::array<void (*)(HostProcess&), 3> kEnds{
      [](HostProcess& host) { host.EndInput(); },
      [](HostProcess& host) { kill(host.pid(), SIGINT); },
      [](HostProcess& host) { kill(host.pid(), SIGTERM); },
  };
  for (const HostProcess::Output output : kOutputs) {
    for (std::size_t way = 0; way < kEnds.size(); ++way) {
      HostProcess host(settings, HostProcess::Log::kKept, output);
      Play(host);
      Echo(host, "long", kMiB);
      Echo(host, "short");
      AwaitAnswer(host, "StillAwake");
      kEnds.at(way)(host);
      EXPECT_EQ(MemberText(Member(ParseJson(host.AwaitMessage("AppDeviceData")), "data"), "fill"),
                std::string(kMiB, 'x'));
      EXPECT_THAT(host.AwaitMessage("AppDeviceData"), HasSubstr("short"));
      EXPECT_EQ(host.AwaitExit(), 0) << way << host.log();
    }
  }
}

// Each message of the echo, in order, is one line of JSON, whatever the other lines that `other` checks.
void ExpectEachEchoWhole(HostProcess& host, int count, const std::function<void(const std::string&)>& other) {
  for (int mark = 0; mark < count;) {
    const std::string line = host.AwaitLine();
    if (!line.starts_with(R"({"name":"AppDeviceData")")) {
      other(line);
      continue;
    }
    const Json message = ParseJson(line);  // throws if another line lands inside it
    ASSERT_EQ(MemberText(Member(message, "data"), "mark"), std::to_string(mark)) << line.substr(0, 200);
    ++mark;
  }
}

TEST_F(HostOfAnEcho, SendsEachLineWholeWhereItsLogSharesThePipeAndTheReaderIsLate) {
  HostProcess host(settings, HostProcess::Log::kWithOutput, HostProcess::Output::kPipe);
  host.StartGame();  // in the test environment, where each message is logged as it comes and as it goes
  while (!host.AwaitLine().starts_with(R"({"name":"GameLoadFinished")")) {
  }
  constexpr int kSent = 2000;
  for (int mark = 0; mark < kSent; ++mark) Echo(host, std::to_string(mark), 1000);
  host.AwaitFullPipes(1100);
  int logged = 0;
  ExpectEachEchoWhole(host, kSent, [&](const std::string& line) {
    constexpr std::string_view kSentLog = "[info] SendMsg:AppDeviceData_";
    if (!line.starts_with(kSentLog)) return;
    ParseJson(std::string_view(line).substr(kSentLog.size()));  // throws if a message lands inside it
    ++logged;
  });
  EXPECT_GE(logged, kSent - 1);  // the log of the last may follow it
  EXPECT_EQ(host.Quit(), 0);
}

TEST_F(HostOfAnEcho, SendsEachLineWholeBesideAnotherWriterOfItsPipe) {
  HostProcess host(settings, HostProcess::Log::kKept, HostProcess::Output::kSharedPipe);
  Play(host);
  constexpr int kSent = 3000;
  constexpr int kBeside = 30000;
  // Lines of 100 bytes, as another process writes them, until the pipe has no reader.
  std::thread beside([&host] {
    for (int n = 0; n < kBeside; ++n) {
      std::string line = ToCompact({{"name", "Beside"}, {"n", n}, {"fill", ""}});
      line.insert(line.size() - 2, 99 - line.size(), 'b');
      if (!host.WriteBeside(line + '\n')) return;
    }
  });
  int besides = 0;
  std::exception_ptr failure;
  try {
    for (int mark = 0; mark < kSent; ++mark) Echo(host, std::to_string(mark), 1000);
    host.AwaitFullPipes(1100);
    ExpectEachEchoWhole(host, kSent, [&](const std::string& line) {
      ASSERT_EQ(ToInt32(Member(ParseJson(line), "n")), besides) << line.substr(0, 200);
      ++besides;
    });
    while (besides < kBeside && ToInt32(Member(ParseJson(host.AwaitLine()), "n")) == besides) ++besides;
  } catch (...) {
    failure = std::current_exception();
  }
  host.CloseOutput();  // so that the writer beside stops, should it still wait for room
  beside.join();
  if (failure) std::rethrow_exception(failure);
  EXPECT_EQ(besides, kBeside);
  EXPECT_EQ(host.Quit(), 0);
}

TEST_F(HostOfAnEcho, KeepsAnsweringWhileNobodyReadsItsLogAndThenLogsWholeLinesAndTheLoss) {
  HostProcess host(settings, HostProcess::Log::kPiped);
  host.StartGame();  // in the test environment, where each message is logged as it comes and as it goes
  host.AwaitMessage("GameLoadFinished");
  constexpr int kSent = 4;  // 8 MiB of log, more than may wait
  const std::string mark(kMiB, 'm');
  for (int i = 0; i < kSent; ++i) {
    Echo(host, mark);
    host.AwaitMessage("AppDeviceData");
  }

  host.AwaitLog("[error] standard error: ");
  const std::string log = host.log();
  EXPECT_EQ(Count(log, "standard error: "), 1);
  EXPECT_THAT(log, HasSubstr(" lines were dropped, since more than 4194304 bytes would wait for the reader\n"));
  std::size_t marked = 0;
  for (const std::string_view line : Split(log, '\n')) {
    EXPECT_TRUE(line.empty() || line.starts_with('[')) << line.substr(0, 80);
    if (line.find(mark) != std::string_view::npos) ++marked;
  }
  EXPECT_THAT(marked, AllOf(Gt(0), Lt(2 * kSent)));
  EXPECT_EQ(host.Quit(), 0);
}

TEST_F(HostOfAnEcho, QuitsInEachWayWhileNobodyReadsItsMessagesNorItsLog) {
  for (std::size_t way = 0; way < kQuits.size(); ++way) {
    HostProcess host(settings, HostProcess::Log::kPiped, HostProcess::Output::kPipe);
    host.StartGame();
    host.AwaitMessage("GameLoadFinished");
    Echo(host, std::string(kMiB, 'm'), kMiB);
    host.AwaitFullPipes();
    EXPECT_EQ(kQuits.at(way)(host), 0) << way;
  }
}

TEST_F(HostOfAnEcho, SaysOnceThatItsOutputIsClosed) {
  for (const HostProcess::Output output : kOutputs) {
    HostProcess host(settings, HostProcess::Log::kKept, output);
    Play(host);
    host.CloseOutput();
    for (int i = 0; i < 5; ++i) {
      Echo(host, "lost");
      AwaitAnswer(host, Concat("Probe", i));  // one frame or more apart
    }
    EXPECT_EQ(host.Quit(), 0);
    EXPECT_EQ(Count(host.log(), "standard output: Broken pipe"), 1) << host.log();
  }
}

// Of the thread `thread` of the process `process`, the write calls so far.
std::size_t WriteCalls(pid_t process, pid_t thread) {
  const std::string counts(AsText(ReadFile(Concat("/proc/", process, "/task/", thread, "/io"))));
  const std::size_t at = counts.find("syscw: ");
  if (at == std::string::npos) throw std::runtime_error(counts);
  return std::stoul(counts.substr(at + 7));
}

TEST_F(HostOfAnEcho, WritesNeitherItsLogNorItsMessagesOnItsMainThread) {
  for (const HostProcess::Output output : kOutputs) {
    HostProcess host(settings, HostProcess::Log::kKept, output);  // the log in a file
    Play(host);
    constexpr int kSent = 200;
    const std::size_t before = WriteCalls(host.pid(), host.pid());
    for (int mark = 0; mark < kSent; ++mark) {
      host.Send(Concat("Unknown", mark), "{}");  // each an error in the log
      Echo(host, std::to_string(mark));
    }
    for (int mark = 0; mark < kSent; ++mark) host.AwaitMessage("AppDeviceData");
    host.AwaitLog(Concat("unknown host method \"Unknown", kSent - 1, '"'));
    EXPECT_LT(WriteCalls(host.pid(), host.pid()) - before, kSent / 10);
    EXPECT_EQ(host.Quit(), 0);
  }
}

TEST_F(Host, RefusesAMessageOverItsLimitAndAnswersTheNext) {
  constexpr std::size_t kLimit = std::size_t{32} << 20;
  // Lines of the length given, "\r\n" not counted.
  const auto line = [](std::string_view method, std::size_t length) {
    return Concat(method, std::string(length - method.size(), ' '), "\r\n");
  };
  HostProcess host(settings);
  host.SendBytes(line("AtTheLimit", kLimit));
  host.SendBytes(line("OverTheLimit", kLimit + 1));
  host.Send("Next", "");
  host.AwaitLog("unknown host method \"Next\"");
  EXPECT_THAT(host.log(), AllOf(HasSubstr("unknown host method \"AtTheLimit\""), Not(HasSubstr("OverTheLimit"))));

  host.SendBytes(std::string(kLimit + 2 * kLimit, 'x'));  // a line that never ends is refused before it does
  host.AwaitLog("[error] a host message over 32 MiB is refused, and the rest of its line skipped\n");
  EXPECT_EQ(Count(host.log(), "is refused"), 2) << host.log();
  EXPECT_EQ(host.Kill(SIGTERM), 0);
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

  // Started without a standard output or error, it writes neither into the other.
  const std::string one = R"(printf 'One\n' | storyshell --settings player/settings.json)";
  EXPECT_EQ(RunCommand(folder.path(), one + " 2>&-").output, "");
  EXPECT_EQ(RunCommand(folder.path(), one + " >&-").output, "[error] unknown host method \"One\"\n");
}

TEST_F(Host, RunsWithTheDescriptorsItIsGivenWhereItCannotOpenThemAgain) {
  // Its descriptors are hidden from /proc, as they are without /proc, or from another user than their owner.
  constexpr std::string_view kHidden =
      R"(unshare --map-root-user --mount sh -c 'mount -t tmpfs none /proc/$$/fd && exec "$0" "$@"')";
  if (RunCommand(folder.path(), Concat(kHidden, " true")).status != 0) GTEST_SKIP() << "no mount namespace here";
  const CommandResult run =
      RunCommand(folder.path(), Concat(R"(printf 'One\n' | )", kHidden, " storyshell --settings player/settings.json"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "[error] unknown host method \"One\"\n");
}

}  // namespace
}  // namespace storyshell
