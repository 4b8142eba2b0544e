#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace storyshell {

// Reads lines from a file, pipe or socket, which it does not own. A read error counts as the end of the input.
class LineReader {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  explicit LineReader(int descriptor) : descriptor_(descriptor) {}

  // The next line, without its "\n" or "\r\n"; the last one needs neither. Blocks until `deadline` at most, and gives
  // nothing if no line is complete by then or the input has ended.
  std::optional<std::string> Next(Deadline deadline);
  // Whether the last line has been taken.
  bool ended() const { return at_end_ && start_ == buffer_.size(); }

 private:
  // Returns false if nothing happened before the deadline.
  bool ReadMore(Deadline deadline);

  int descriptor_;
  std::string buffer_;
  std::size_t start_ = 0;     // of the first line not yet taken
  std::size_t searched_ = 0;  // that line does not end before here
  bool at_end_ = false;
};

}  // namespace storyshell
