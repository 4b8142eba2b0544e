// storyshell: the desktop host. It plays the host app's part over standard input and output.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "bootstrap/js_to_u3d_manager.h"
#include "bootstrap/load_dll.h"
#include "platform/engine.h"
#include "platform/host_bridge.h"
#include "platform/log/log.h"
#include "platform/storage/line_reader.h"
#include "platform/storage/line_writer.h"

namespace storyshell {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr Duration kFrame = Duration(std::chrono::seconds(1)) / 60;
// The longest host message, and what may wait in the output for a reader who does not read.
constexpr std::size_t kLongestHostMessage = std::size_t{32} << 20;
// What may wait in the log for a reader who does not read.
constexpr std::size_t kMostLogWaiting = std::size_t{4} << 20;
// A block of this size or more is mapped for itself, and goes back to the system when it is freed.
constexpr int kOwnMappingBytes = 128 << 10;

constexpr char kUsage[] = R"(Each line of standard input is one host message, METHOD TEXT:
  StartGame {"isFirstPlay":true,"url":"https://story.example/?env=test"}
  AndroidToUnity {"name":"AppDeviceData","data":{}}
  IOSToUnity {"name":"AppViewAppear","data":{}}
Each message from the story is one line of standard output. The log goes to standard error.
The end of the input, SIGINT or SIGTERM quits.)";

std::atomic<bool> quit_requested = false;

void HandleSignals() {
  struct sigaction quit{};
  quit.sa_handler = [](int /*signal*/) { quit_requested = true; };
  quit.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal ends a story that does not return
  sigaction(SIGINT, &quit, nullptr);
  sigaction(SIGTERM, &quit, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is an error for whoever sends
}

// The log's line that tells a loss of its own or of the messages.
std::string ErrorLine(std::string_view loss) { return LabelledLine(LogChannel::kError, loss); }

// The log, each line as standard error shows it without a sink. No thread waits for the reader: lines wait for room
// or are dropped whole, and a burst of losses is told in the log itself once all that waited has gone out.
class StandardErrorLog : public LogSink {
 public:
  // Any thread: the main thread, the HTTP client's network thread, the worker.
  void Write(LogChannel channel, std::string_view line) override { output.Write(LabelledLine(channel, line)); }

  LineWriter output{STDERR_FILENO, kMostLogWaiting, "standard error", ErrorLine};
};

class StandardOutputBridge : public HostBridge {
 public:
  // Losses are told in `log`, which outlives this.
  explicit StandardOutputBridge(LineWriter& log)
      : output_(STDOUT_FILENO, kLongestHostMessage, "standard output", ErrorLine, &log) {}

  // Main thread. A message waits for the reader, not holding the frame, or is dropped.
  void Call(std::string_view class_name, std::string_view method, std::string_view text) override {
    if (class_name != kHostBridgeClass || method != kHostBridgeMethod) {
      throw std::invalid_argument(Concat("the host has no method ", class_name, '.', method));
    }
    output_.Write(text);
  }

 private:
  LineWriter output_;
};

// The text is cut out of the line in place: a long message is not copied.
void Deliver(std::string line, Scene& scene) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return;
  const std::string method(trimmed.substr(0, trimmed.find_first_of(" \t")));
  const std::string_view text = Trim(trimmed.substr(method.size()));
  const auto start = static_cast<std::size_t>(text.data() - line.data());
  line.resize(start + text.size());
  line.erase(0, start);
  scene.DeliverHostMessage(LoadDll::kObjectName, method, line);
}

void Run(Settings settings) {
  HandleSignals();
  const auto log = std::make_shared<StandardErrorLog>();
  const auto bridge = std::make_shared<StandardOutputBridge>(log->output);
  Engine engine({.settings = std::move(settings), .host = bridge, .log = log});
  // The clients start at once, so that a launch does not wait for them to read their certificate authorities.
  engine.http();
  engine.websockets();
  Scene& scene = engine.scene();
  LoadDll::AddToScene(scene);
  const Scene::Subscription in_every_scene = scene.OnLoaded([&scene] { LoadDll::AddToScene(scene); });

  LineReader input(STDIN_FILENO, kLongestHostMessage);
  for (auto frame_due = SteadyClock::now(); !quit_requested && !input.ended();) {
    try {
      if (auto line = input.Next(frame_due)) Deliver(std::move(*line), scene);
    } catch (const LineTooLong&) {
      EngineLog::Error("a host message over ", kLongestHostMessage >> 20,
                       " MiB is refused, and the rest of its line skipped");
    }
    const auto now = SteadyClock::now();
    if (now < frame_due) continue;
    engine.Step();
    frame_due = std::max(frame_due + kFrame, now);  // frames that were missed are not made up for
  }
}

}  // namespace
}  // namespace storyshell

int main(int argc, char** argv) try {
  // Large passing buffers (an asset read whole, a download, a file on its way to the disk) are each mapped for itself
  // and unmapped when freed. By glibc's own rule, freeing one raises the threshold to its size, so that later ones come
  // from the arenas, which keep the memory freed in them: a long session's memory would creep with its traffic though
  // nothing leaks. With the thresholds fixed, an arena also gives back a free top of more than this.
  mallopt(M_MMAP_THRESHOLD, storyshell::kOwnMappingBytes);
  mallopt(M_TRIM_THRESHOLD, storyshell::kOwnMappingBytes);
  // A standard descriptor that the host was started without is opened on the null device, so that no file opened
  // later takes its number and has the messages or the log written into it.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) == -1) {
      return 1;
    }
  }
  CLI::App app("Downloads a story and runs it.", "storyshell");
  std::string settings_file;
  app.add_option("--settings", settings_file, "The hosts, keys and folders to use")->required()->type_name("FILE");
  app.footer(storyshell::kUsage);
  CLI11_PARSE(app, argc, argv);

  storyshell::Run(storyshell::LoadSettings(settings_file));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "storyshell: %s\n", error.what());
  return 1;
}
