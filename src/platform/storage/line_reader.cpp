#include "platform/storage/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/text/concat.h"

namespace storyshell {

std::optional<std::string> LineReader::Next(Deadline deadline) {
  for (bool has_read = false;; has_read = true) {
    if (auto line = TakeLine()) return line;
    if (at_end_ || (has_read && std::chrono::steady_clock::now() >= deadline) || !ReadMore(deadline)) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> LineReader::TakeLine() {
  for (std::size_t end = 0; (end = buffer_.find('\n', searched_)) != std::string::npos;) {
    const std::size_t start = std::exchange(start_, end + 1);
    searched_ = start_;
    std::size_t length = end - start;
    if (length > 0 && buffer_[end - 1] == '\r') --length;
    if (std::exchange(skipping_, false)) continue;
    if (length > longest_) Refuse();
    // A line that the buffer holds alone, as a long one does, moves out of it rather than being copied.
    if (start == 0 && start_ == buffer_.size()) {
      std::string line = std::move(buffer_);
      buffer_.clear();
      start_ = searched_ = 0;
      line.resize(length);
      return line;
    }
    return buffer_.substr(start, length);
  }
  buffer_.erase(0, std::exchange(start_, 0));
  // Past the limit the line is refused at once, without waiting for its end; one byte more may be the "\r" of a "\r\n".
  const bool over = !skipping_ && buffer_.size() > longest_ + 1;
  if (over || skipping_) buffer_.clear();
  searched_ = buffer_.size();
  if (over) {
    skipping_ = true;
    Refuse();
  }
  return std::nullopt;
}

void LineReader::Refuse() const { throw LineTooLong(Concat("a line is longer than ", longest_, " bytes")); }

bool LineReader::ReadMore(Deadline deadline) {
  using std::chrono::milliseconds;
  const milliseconds left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd input{.fd = descriptor_, .events = POLLIN};
  const int ready = poll(&input, 1, static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX)));
  if (ready == 0) return false;

  std::array<char, std::size_t{64} << 10> chunk;
  // Room for the longest line, so that a long one is never copied as it grows: a page is used only once it is written.
  buffer_.reserve(longest_ + 1 + chunk.size());
  const ssize_t count = ready > 0 ? read(descriptor_, chunk.data(), chunk.size()) : -1;
  if (count > 0) {
    buffer_.append(chunk.data(), count);
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    at_end_ = true;
    if (!buffer_.empty()) buffer_ += '\n';
  }
  return true;
}

}  // namespace storyshell
