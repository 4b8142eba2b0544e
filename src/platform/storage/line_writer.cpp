#include "platform/storage/line_writer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace storyshell {

LineWriter::LineWriter(int descriptor, std::size_t most_waiting, std::string name, LossLine loss_line)
    : descriptor_(descriptor), most_waiting_(most_waiting), name_(std::move(name)), loss_line_(std::move(loss_line)) {
  struct stat file{};
  if (fstat(descriptor, &file) != 0) return;  // a descriptor that is not open fails each write at once
  // A socket is sent to with MSG_DONTWAIT, and a file never keeps a writer waiting. A pipe or terminal is opened anew,
  // since O_NONBLOCK on the description that this process was given would reach all who share it: on a terminal, the
  // log and the input too.
  socket_ = S_ISSOCK(file.st_mode);
  if (!S_ISFIFO(file.st_mode) && !S_ISCHR(file.st_mode)) return;
  own_descriptor_ = open(Concat("/proc/self/fd/", descriptor).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own_descriptor_ >= 0) {
    descriptor_ = own_descriptor_;
  } else if (errno != ENXIO) {  // a pipe that nobody reads any more, whose writes fail at once
    throw std::system_error(errno, std::generic_category(), name_);
  }
}

LineWriter::~LineWriter() {
  Flush();
  if (own_descriptor_ >= 0) close(own_descriptor_);
}

void LineWriter::Write(std::string_view line) {
  if (waiting_.size() - written_ + line.size() + 1 > most_waiting_) return Lose(1, 0);
  // What has gone out is let go once it is no less than what waits, so that this stays within twice the limit.
  if (written_ >= waiting_.size() - written_) waiting_.erase(0, std::exchange(written_, 0));
  waiting_.append(line);
  waiting_ += '\n';
  Flush();
}

void LineWriter::Flush() {
  if (waiting_.empty()) return;
  while (written_ < waiting_.size()) {
    const char* const data = waiting_.data() + written_;
    const std::size_t size = waiting_.size() - written_;
    const ssize_t count =
        socket_ ? send(descriptor_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(descriptor_, data, size);
    if (count >= 0) {
      written_ += static_cast<std::size_t>(count);
    } else if (errno == EAGAIN) {
      return;
    } else if (errno != EINTR) {
      const int error = errno;
      const auto lines = std::count(waiting_.begin() + static_cast<std::ptrdiff_t>(written_), waiting_.end(), '\n');
      waiting_.clear();
      written_ = 0;
      return Lose(static_cast<std::size_t>(lines), error);
    }
  }
  waiting_.clear();
  written_ = 0;
  if (!std::exchange(losing_, false) || !loss_line_) return;
  const char* const lines = lost_ == 1 ? " line was" : " lines were";
  Write(loss_line_(Concat(name_, ": ", lost_, lines, " dropped", Cause(first_error_))));
}

void LineWriter::Lose(std::size_t lines, int error) {
  if (!std::exchange(losing_, true)) {
    lost_ = 0;
    first_error_ = error;
    if (!loss_line_) EngineLog::Error(name_, error == 0 ? ": a message is dropped" : "", Cause(error));
  }
  lost_ += lines;
}

// Follows the words that tell the loss.
std::string LineWriter::Cause(int error) const {
  if (error != 0) return Concat(": ", std::generic_category().message(error));
  return Concat(", since more than ", most_waiting_, " bytes would wait for the reader");
}

}  // namespace storyshell
