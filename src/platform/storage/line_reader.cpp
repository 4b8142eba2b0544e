#include "platform/storage/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <utility>

namespace storyshell {

std::optional<std::string> LineReader::Next(Deadline deadline) {
  std::size_t end = 0;
  while ((end = buffer_.find('\n', searched_)) == std::string::npos) {
    buffer_.erase(0, std::exchange(start_, 0));
    searched_ = buffer_.size();
    if (at_end_ || !ReadMore(deadline)) return std::nullopt;
  }
  std::string line = buffer_.substr(start_, end - start_);
  if (line.ends_with('\r')) line.pop_back();
  start_ = searched_ = end + 1;
  return line;
}

bool LineReader::ReadMore(Deadline deadline) {
  using std::chrono::milliseconds;
  const milliseconds left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd input{.fd = descriptor_, .events = POLLIN};
  const int ready = poll(&input, 1, static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX)));
  if (ready == 0) return false;

  std::array<char, std::size_t{16} << 10> chunk;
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
