#include "platform/storage/line_writer.h"

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text/concat.h"

namespace storyshell {
namespace {

// The most that one write takes, so that the end sees whether the reader still takes anything: a write returns only
// once all of it is in, which for more than this may wait on a reader who takes a little at a time for long.
constexpr std::size_t kPiece = PIPE_BUF;
// What the writing thread keeps of a burst's lines once they have gone out.
constexpr std::size_t kGiveBackBytes = std::size_t{1} << 20;

}  // namespace

// One writer's lines, and its losses.
struct LineWriter::Channel {
  std::size_t most_waiting;
  std::string name;
  LossLine loss_line;
  bool tells_itself;
  std::size_t waiting = 0;  // bytes of the lines that have not gone out, each with its "\n"
  std::size_t lines = 0;    // those lines
  bool losing = false;      // in a burst of losses, whose first had the cause `first_error`
  bool untold = false;      // that first loss is still to be told elsewhere
  int first_error = 0;
  std::size_t lost = 0;  // lines, in this burst
  bool gone = false;     // the writer is destroyed, and what is left of its lines is not written

  // `count` lines are lost, since the output failed with `error`, or for want of room if that is 0.
  void Lose(std::size_t count, int error) {
    if (!std::exchange(losing, true)) {
      lost = 0;
      first_error = error;
      untold = !tells_itself;
    }
    lost += count;
  }
  // Follows the words that tell a loss.
  std::string Cause(int error) const {
    if (error != 0) return Concat(": ", std::generic_category().message(error));
    return Concat(", since more than ", most_waiting, " bytes would wait for the reader");
  }
  // The line that tells the first loss of the burst elsewhere, if it is still to be told; else nothing.
  std::string TakeUntold() {
    if (!std::exchange(untold, false)) return {};
    return loss_line(first_error == 0 ? Concat(name, ": a message is dropped", Cause(0)) : name + Cause(first_error));
  }
};

// The thread that writes one file, and what waits for it, shared by the writers of that file. All but the descriptor
// is guarded by `mutex`.
class LineWriter::Output {
 public:
  // The output of the file that `descriptor` writes to, with `channel` added to it.
  static std::pair<std::shared_ptr<Output>, Channel*> Join(int descriptor, Channel channel);

  // Queues `line` and its "\n".
  void Append(Channel& channel, std::string_view line);
  // All that waited of `channel` has gone out or was lost: a burst of losses ends, and is told in `channel` itself if
  // it tells its own.
  void EndBurst(Channel& channel);
  // A writer has gone. Returns whether it was the last, after which the thread ends once it has nothing to write.
  bool Leave();

  std::mutex mutex;
  std::condition_variable changed;  // a line waits, some of one went out, or the last writer has gone
  std::uint64_t progress = 0;       // writes that took something
  bool gave_up = false;             // at the end, the reader took nothing for kPatienceAtEnd
  Channel* writing = nullptr;       // whose line is going out
  std::size_t sent = 0;             // of that line
  bool whole = false;               // the system takes that line whole or not at all
  std::size_t writers = 0;
  std::thread thread;

 private:
  struct Entry {
    Channel* channel;
    std::size_t size;
  };

  Output(int descriptor, const struct stat& file, bool known)
      : descriptor_(descriptor), pipe_(known && S_ISFIFO(file.st_mode)), device_(file.st_dev), inode_(file.st_ino) {}

  // On the thread, which holds the output.
  void Run();
  void Send(std::unique_lock<std::mutex>& lock, Channel& channel, std::string_view line);
  // Writes all of `line`, or returns the error that stopped it.
  int WriteWhole(std::string_view line);

  const int descriptor_;
  const bool pipe_;
  const dev_t device_;
  const ino_t inode_;
  std::deque<Channel> channels_;  // never shrinks, since the thread may be on a line of a writer that has gone
  std::string pending_;           // lines back to back, each with its "\n"
  std::deque<Entry> entries_;     // the lines in `pending_`
  bool closing_ = false;          // the last writer has gone
};

std::pair<std::shared_ptr<LineWriter::Output>, LineWriter::Channel*> LineWriter::Output::Join(int descriptor,
                                                                                              Channel channel) {
  struct stat file{};
  const bool known = fstat(descriptor, &file) == 0;  // a descriptor that is not open fails each write
  static std::mutex outputs_mutex;
  static std::vector<std::weak_ptr<Output>> outputs;
  const std::scoped_lock outputs_lock(outputs_mutex);
  std::erase_if(outputs, [](const std::weak_ptr<Output>& output) { return output.expired(); });
  std::shared_ptr<Output> output;
  for (const std::weak_ptr<Output>& each : outputs) {
    output = each.lock();
    if (output && known && output->device_ == file.st_dev && output->inode_ == file.st_ino) {
      const std::scoped_lock lock(output->mutex);
      if (!output->closing_) {
        ++output->writers;
        return {output, &output->channels_.emplace_back(std::move(channel))};
      }
    }
  }
  output.reset(new Output(descriptor, file, known));
  output->writers = 1;
  Channel* const added = &output->channels_.emplace_back(std::move(channel));
  output->thread = std::thread([output] { output->Run(); });
  if (known) outputs.push_back(output);
  return {output, added};
}

void LineWriter::Output::Append(Channel& channel, std::string_view line) {
  pending_.append(line);
  pending_ += '\n';
  entries_.push_back({&channel, line.size() + 1});
  channel.waiting += line.size() + 1;
  ++channel.lines;
  changed.notify_all();
}

bool LineWriter::Output::Leave() {
  if (--writers > 0) return false;
  closing_ = true;
  changed.notify_all();
  return true;
}

void LineWriter::Output::Run() {
  // A reader that has gone is an error for this thread, not a SIGPIPE that ends the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::string batch;
  std::deque<Entry> taken;
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !entries_.empty() || closing_; });
    if (entries_.empty()) return;
    batch.swap(pending_);
    taken.swap(entries_);
    std::size_t at = 0;
    for (const Entry& entry : taken) {
      if (!entry.channel->gone) Send(lock, *entry.channel, std::string_view(batch).substr(at, entry.size));
      at += entry.size;
    }
    batch.clear();
    if (batch.capacity() > kGiveBackBytes) batch.shrink_to_fit();  // what a burst took is given back
    taken.clear();
  }
}

void LineWriter::Output::Send(std::unique_lock<std::mutex>& lock, Channel& channel, std::string_view line) {
  writing = &channel;
  sent = 0;
  whole = pipe_ && line.size() <= PIPE_BUF;
  lock.unlock();
  const int error = WriteWhole(line);
  lock.lock();
  writing = nullptr;
  channel.waiting -= line.size();
  --channel.lines;
  if (error != 0) {
    channel.Lose(1, error);
  } else if (channel.lines == 0) {
    EndBurst(channel);
  }
  changed.notify_all();
}

void LineWriter::Output::EndBurst(Channel& channel) {
  if (!std::exchange(channel.losing, false) || !channel.tells_itself) return;
  const char* const lines = channel.lost == 1 ? " line was" : " lines were";
  Append(channel, channel.loss_line(
                      Concat(channel.name, ": ", channel.lost, lines, " dropped", channel.Cause(channel.first_error))));
}

int LineWriter::Output::WriteWhole(std::string_view line) {
  while (!line.empty()) {
    const std::size_t size = std::min(line.size(), kPiece);
    const ssize_t count = write(descriptor_, line.data(), size);
    if (count > 0) {
      line.remove_prefix(static_cast<std::size_t>(count));
      const std::scoped_lock lock(mutex);
      ++progress;
      sent += static_cast<std::size_t>(count);
      changed.notify_all();
    } else if (count < 0 && errno == EAGAIN) {
      // Whoever shares the open file has made it non-blocking.
      pollfd room{.fd = descriptor_, .events = POLLOUT};
      poll(&room, 1, -1);
    } else if (count < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

LineWriter::LineWriter(int descriptor, std::size_t most_waiting, std::string name, LossLine loss_line,
                       LineWriter* told_in)
    : told_in_(told_in) {
  std::tie(output_, channel_) = Output::Join(descriptor, {.most_waiting = most_waiting,
                                                          .name = std::move(name),
                                                          .loss_line = std::move(loss_line),
                                                          .tells_itself = told_in == nullptr});
}

LineWriter::~LineWriter() {
  Output& output = *output_;
  std::vector<std::string> told;
  bool last = false;
  bool gave_up = false;
  {
    std::unique_lock lock(output.mutex);
    Channel& channel = *channel_;
    for (auto seen = output.progress; channel.lines > 0 && !output.gave_up; seen = output.progress) {
      output.gave_up =
          !output.changed.wait_for(lock, kPatienceAtEnd, [&] { return channel.lines == 0 || output.progress != seen; });
    }
    told.push_back(channel.TakeUntold());
    if (channel.lines > 0 && told_in_) {
      const char* const lines = channel.lines == 1 ? " line was" : " lines were";
      const char* cut = "";
      if (output.writing == &channel && output.sent > 0) {
        cut = "; the first had begun, and is cut short";
      } else if (output.writing == &channel && !output.whole) {
        cut = "; the first may have begun, and be cut short";
      }
      told.push_back(channel.loss_line(Concat(channel.name, ": ", channel.lines, lines,
                                              " dropped at the end, since the reader took nothing for ",
                                              kPatienceAtEnd.count(), " s", cut)));
    }
    channel.gone = true;
    last = output.Leave();
    gave_up = output.gave_up;
  }
  for (const std::string& line : told) {
    if (!line.empty()) told_in_->Write(line);
  }
  if (!last) return;
  if (gave_up) {
    output.thread.detach();  // the process ends without it, should the reader never read again
  } else {
    output.thread.join();
  }
}

void LineWriter::Write(std::string_view line) {
  std::string told;
  {
    const std::scoped_lock lock(output_->mutex);
    Channel& channel = *channel_;
    if (channel.waiting + line.size() + 1 > channel.most_waiting) {
      channel.Lose(1, 0);
      // Nothing waits, so the burst ends with this loss, and no line going out will tell it.
      if (channel.lines == 0) output_->EndBurst(channel);
    } else {
      output_->Append(channel, line);
    }
    told = channel.TakeUntold();
  }
  if (!told.empty()) told_in_->Write(told);
}

}  // namespace storyshell
