#include "demo/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <system_error>
#include <thread>
#include <utility>

#include "bootstrap/launch_records.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell::demo {
namespace {

using std::chrono::steady_clock;

// Returns whether `condition` came to hold in time.
bool Poll(auto condition) {
  const auto deadline = steady_clock::now() + HostProcess::kPatience;
  while (!condition()) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

HostProcess::HostProcess(const std::filesystem::path& settings_file, Log log, Output output) {
  // A socket rather than a pipe for the input: writing to a process that has died must be an error, not a SIGPIPE.
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  socket_ = ends[0];
  const timeval patience{.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kPatience).count()};
  setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  std::array<int, 2> output_ends{socket_, ends[1]};
  if (output != Output::kSocket && pipe2(output_ends.data(), O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  if (output != Output::kSocket) output_pipe_ = output_ends[0];
  output_ = LineReader(output_ends[0], kLongestMessage);
  std::array<int, 2> log_ends{-1, -1};
  if (log == Log::kPiped && pipe2(log_ends.data(), O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  log_pipe_ = log_ends[0];
  // This end only: the host's end blocks, as the pipe of an embedder would.
  if (log_pipe_ >= 0) fcntl(log_pipe_, F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output_ends[1], STDOUT_FILENO);
  if (log == Log::kKept) {
    log_file_ = settings_file.parent_path() / "host.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (log_pipe_ >= 0) posix_spawn_file_actions_adddup2(&actions, log_ends[1], STDERR_FILENO);
  if (log == Log::kWithOutput) posix_spawn_file_actions_adddup2(&actions, output_ends[1], STDERR_FILENO);
  std::string program = HOST_PROGRAM;
  std::string option = "--settings=" + settings_file.string();
  const std::array<char*, 3> arguments{program.data(), option.data(), nullptr};
  const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (output == Output::kSharedPipe) {
    beside_ = output_ends[1];
  } else if (output_pipe_ >= 0) {
    close(output_ends[1]);
  }
  if (log_pipe_ >= 0) close(log_ends[1]);
  if (error != 0) {
    close(socket_);
    throw std::system_error(error, std::generic_category(), program);
  }
}

HostProcess::~HostProcess() {
  if (!exit_status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(socket_);
  if (output_pipe_ >= 0) close(output_pipe_);
  if (beside_ >= 0) close(beside_);
  if (log_pipe_ >= 0) close(log_pipe_);
}

void HostProcess::Send(std::string_view method, std::string_view text) { SendBytes(Concat(method, ' ', text, '\n')); }

void HostProcess::SendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EAGAIN) GiveUp("room in the input");
    if (sent <= 0) throw std::runtime_error("the host has closed its input\n" + log());
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void HostProcess::CloseOutput() {
  if (output_pipe_ >= 0) {
    close(std::exchange(output_pipe_, -1));
  } else {
    shutdown(socket_, SHUT_RD);
  }
}

void HostProcess::StartGame(std::string_view url, bool first_play) {
  Send("StartGame", ToCompact(ToJson(GamePlayData{first_play, std::string(url)})));
}

std::string HostProcess::AwaitMessage(std::string_view name) {
  for (;;) {
    std::string line = AwaitLine();
    if (MemberText(ParseJson(line), "name") == name) return line;
  }
}

std::string HostProcess::AwaitLine() {
  if (auto line = output_.Next(steady_clock::now() + kPatience)) return std::move(*line);
  GiveUp("line of output");
}

bool HostProcess::WriteBeside(std::string_view bytes) const {
  if (beside_ < 0) throw std::logic_error("the output is not shared");
  // A pipe without a reader is an error for this thread, not a SIGPIPE for the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  int error = 0;
  while (!bytes.empty() && error == 0) {
    const ssize_t count = write(beside_, bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  const timespec now{};
  if (error == EPIPE && !sigismember(&before, SIGPIPE)) sigtimedwait(&pipe_signal, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error != 0 && error != EPIPE) throw std::system_error(error, std::generic_category(), "the output pipe");
  return error == 0;
}

std::string HostProcess::log() const {
  if (!log_file_.empty()) return std::string(AsText(ReadFile(log_file_)));
  std::array<char, 1 << 16> buffer{};
  ssize_t count = 0;
  while (log_pipe_ >= 0 && (count = read(log_pipe_, buffer.data(), buffer.size())) > 0) {
    log_read_.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return log_read_;
}

void HostProcess::AwaitLog(std::string_view text) const {
  if (!Poll([&] { return log().find(text) != std::string::npos; })) GiveUp(Concat("log line with ", text));
}

void HostProcess::AwaitFullPipes(std::size_t longest_line) const {
  // A page is left part empty where the next line did not fit in it, or where a line longer than a page began.
  const auto full = [longest_line](int pipe) {
    if (pipe < 0) return true;
    const int size = fcntl(pipe, F_GETPIPE_SZ);
    const auto longest = static_cast<int>(longest_line);
    const int least = longest >= PIPE_BUF ? size - PIPE_BUF : (size / PIPE_BUF - 1) * (PIPE_BUF - longest);
    int held = 0;
    return ioctl(pipe, FIONREAD, &held) == 0 && held > least;
  };
  if (!Poll([&] { return full(output_pipe_) && full(log_pipe_); })) GiveUp("full pipes");
}

int HostProcess::Quit() {
  EndInput();
  return AwaitExit();
}

void HostProcess::EndInput() { shutdown(socket_, SHUT_WR); }

int HostProcess::Kill(int signal) {
  if (!exit_status_) kill(pid_, signal);
  return AwaitExit();
}

int HostProcess::AwaitExit() {
  if (exit_status_) return *exit_status_;
  int status = 0;
  if (!Poll([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) GiveUp("exit");
  return exit_status_.emplace(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void HostProcess::GiveUp(std::string_view awaited) const {
  throw std::runtime_error(Concat("no ", awaited, " from the host\n", log()));
}

}  // namespace storyshell::demo
