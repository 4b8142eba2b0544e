#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/storage/line_reader.h"

namespace storyshell::demo {

// A running `storyshell`, as this build made it. Whatever waits gives up after kPatience with an exception that quotes
// the log. For one thread at a time.
class HostProcess {
 public:
  static constexpr Duration kPatience = std::chrono::seconds(60);
  // Of a message from the story; a longer one is an error.
  static constexpr std::size_t kLongestMessage = std::size_t{64} << 20;

  enum class Log {
    kKept,        // in "host.log" beside the settings file
    kShown,       // on this process's standard error
    kPiped,       // in a pipe, read only while log() or AwaitLog reads it
    kWithOutput,  // among the messages, as after 2>&1; only AwaitLine reads it there
  };
  // Where the process writes its messages. They are read only while AwaitMessage or AwaitLine waits.
  enum class Output {
    kSocket,
    kPipe,
    kSharedPipe,  // a pipe that WriteBeside writes into too
  };

  explicit HostProcess(const std::filesystem::path& settings_file, Log log = Log::kKept,
                       Output output = Output::kSocket);
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  // Kills the process if it still runs.
  ~HostProcess();

  // One host message.
  void Send(std::string_view method, std::string_view text);
  // Any bytes, a line or not.
  void SendBytes(std::string_view bytes);
  void StartGame(std::string_view url = "https://story.example/?env=test", bool first_play = true);

  // Skips the output up to the next bridge message of that name, and returns that line.
  std::string AwaitMessage(std::string_view name);
  // The next line of the output, whatever it is.
  std::string AwaitLine();
  // Writes into the output pipe of Output::kSharedPipe as another process would: from any thread, waiting for room.
  // Returns false once the pipe has no reader.
  bool WriteBeside(std::string_view bytes) const;

  // Stops reading the messages for good, so that the process's writes to them fail.
  void CloseOutput();

  // The log so far, if it is kept or piped.
  std::string log() const;
  void AwaitLog(std::string_view text) const;
  // Waits until each pipe that is not read, of the messages or of the log, is full: all of its pages are in use, and
  // each but the last holds all but less than `longest_line` bytes, its lines being that long at most.
  void AwaitFullPipes(std::size_t longest_line = kLongestMessage) const;

  // Ends the input, or sends the signal, and returns the exit status: 128 plus the signal's number if one ended it.
  int Quit();
  int Kill(int signal);
  // Ends the input and returns at once, so that the output can still be read while the process quits.
  void EndInput();
  int AwaitExit();

  pid_t pid() const { return pid_; }

 private:
  [[noreturn]] void GiveUp(std::string_view awaited) const;

  std::filesystem::path log_file_;
  int socket_ = -1;       // the other end is the process's standard input, and its output unless that is a pipe
  int output_pipe_ = -1;  // the end that reads it
  int beside_ = -1;       // the end that writes it too, for Output::kSharedPipe
  int log_pipe_ = -1;     // the end that reads the log, if it is piped
  mutable std::string log_read_;
  LineReader output_{-1, 0};
  pid_t pid_ = 0;
  std::optional<int> exit_status_;
};

}  // namespace storyshell::demo
