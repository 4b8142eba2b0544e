// storyshell-pack beside `tar cf - DIR | sha256sum`, which reads and hashes the same files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figure.h"
#include "bench/measure.h"
#include "platform/crypto/private_keys.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"
#include "tests/support/temp_folder.h"

namespace storyshell::bench {
namespace {

constexpr int kSmallFiles = 20000;  // as many as make the time of starting the program small

// Runs a program without a shell. Throws unless it succeeds.
void Run(std::vector<std::string> arguments) {
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failure = posix_spawn(&child, pointers[0], &quiet, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failure != 0) throw std::runtime_error(Concat("cannot start ", arguments[0]));
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(Concat(arguments[0], " failed"));
  }
}

// The peak resident memory of a run of a program, in MiB. The time program measures it: the count of a child that
// this process spawns itself would start from this process's own memory, which shares the child's until it is a
// program of its own.
double PeakMiBOf(std::vector<std::string> arguments, const std::filesystem::path& report) {
  arguments.insert(arguments.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string()});
  Run(std::move(arguments));
  return std::stod(std::string(AsText(ReadFile(report)))) / 1024;
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error(Concat("failed: ", command));
}

// A package's source folder, its key, and where it is published.
struct Publisher {
  explicit Publisher(int small_files) {
    Shell(Concat(PACK_PROGRAM, " new-key ", (folder / "key.pem").string(), " >/dev/null"));
    std::filesystem::create_directory(folder / "in");
    WriteFileAtomically(folder / "in/AotDllNameList", AsBytes(R"(["AvgDefault.dll"])"));
    std::filesystem::copy_file(CODE_MODULE, folder / "in/AvgDefault.dll");
    for (int i = 0; i < small_files; ++i) {
      std::filesystem::create_directories(folder / Concat("in/", i % 100));
      WriteFileAtomically(folder / Concat("in/", i % 100, "/", i, ".txt"), AsBytes(Concat("file ", i, '\n')),
                          Durability::kSurvivesKill);
    }
  }

  std::vector<std::string> PublishCommand() {
    return {PACK_PROGRAM, "publish",          folder / "in", folder / "out",
            "--key",      folder / "key.pem", "--version",   Concat(++version)};
  }

  void Publish() { Run(PublishCommand()); }

  double PeakMiBOfPublish() { return PeakMiBOf(PublishCommand(), folder / "peak.txt"); }

  Elapsed TimeOfPublish() {
    return TimeOf([this] { Publish(); });
  }

  Elapsed TimeOfTar() const {
    return TimeOf([this] { Shell(Concat("tar cf - -C ", folder.path().string(), " in | sha256sum >/dev/null")); });
  }

  const TempFolder folder;
  int version = 0;
};

const Figure kFirstPublish("pack_publish_ratio", 15, [] {
  Publisher publisher(kSmallFiles);
  return ReportedTimeRatio(
      [&publisher] {
        std::filesystem::remove_all(publisher.folder / "out");
        return publisher.TimeOfPublish();
      },
      [&publisher] { return publisher.TimeOfTar(); });
});

const Figure kRepublish("pack_republish_ratio", 3, [] {
  Publisher publisher(kSmallFiles);
  publisher.Publish();
  return ReportedTimeRatio(
      [&publisher] {
        WriteFileAtomically(publisher.folder / "in/changed.txt", AsBytes(Concat(publisher.version)));
        return publisher.TimeOfPublish();
      },
      [&publisher] { return publisher.TimeOfTar(); });
});

const Figure kStreamPeak("pack_large_file_peak_mib", 256, [] {
  Publisher publisher(0);
  Shell(Concat("truncate -s 1G ", (publisher.folder / "in/large.bin").string()));
  return publisher.PeakMiBOfPublish();
});

// 10 MiB of armour lines without a key, beside 10 MiB of ordinary text: each armour line's body ends where the next
// one starts, so the search reads each byte a bounded number of times however many armour lines there are.
const Figure kKeySearch("pack_key_search_ratio", 500, [] {
  const auto repeated = [](std::string_view line) {
    std::string text;
    while (text.size() < (std::size_t{10} << 20)) text += line;
    return text;
  };
  const std::string armour_lines = repeated("-----BEGIN PRIVATE KEY-----\n");
  const std::string ordinary = repeated("Paste the key below, then publish the package and sign it with the key.\n");
  return TimeRatio([&] { DoNotOptimize(HoldsPemPrivateKey(AsBytes(armour_lines))); },
                   [&] { DoNotOptimize(HoldsPemPrivateKey(AsBytes(ordinary))); });
});

}  // namespace
}  // namespace storyshell::bench
