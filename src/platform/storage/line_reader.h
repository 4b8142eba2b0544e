#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace storyshell {

// Thrown by LineReader::Next for a line over its limit.
class LineTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads lines from a file, pipe or socket, which it does not own. A read error counts as the end of the input. It holds
// no more than one line's limit and one read at a time.
class LineReader {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Lines longer than `longest` bytes, not counting their "\n" or "\r\n", are refused.
  LineReader(int descriptor, std::size_t longest) : descriptor_(descriptor), longest_(longest) {}

  // The next line, without its "\n" or "\r\n"; the last one needs neither. Blocks until `deadline` at most, and gives
  // nothing if no line is complete by then or the input has ended; a deadline that has passed still lets it read once.
  // Throws LineTooLong as soon as a line is known to be over the limit, and skips the rest of that line: the next call
  // goes on with the line after it.
  std::optional<std::string> Next(Deadline deadline);
  // Whether the last line has been taken.
  bool ended() const { return at_end_ && start_ == buffer_.size(); }

 private:
  // The first complete line in the buffer, if any. Throws LineTooLong as Next does.
  std::optional<std::string> TakeLine();
  [[noreturn]] void Refuse() const;
  // Returns false if nothing came before the deadline.
  bool ReadMore(Deadline deadline);

  int descriptor_;
  std::size_t longest_;
  std::string buffer_;
  std::size_t start_ = 0;     // of the first line not yet taken
  std::size_t searched_ = 0;  // that line does not end before here
  bool skipping_ = false;     // the line at start_ is the rest of one over the limit
  bool at_end_ = false;
};

}  // namespace storyshell
