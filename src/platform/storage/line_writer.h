#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace storyshell {

// Writes lines to a pipe, terminal, socket or file, which it does not own, and never waits for whoever reads them.
// What the reader has not taken yet waits here, `most_waiting` bytes at most: a line that finds no room is dropped
// whole, and so is what waits when a write fails. Each burst of such losses is one error in the log: the first loss is
// told, the next only after everything that waited has gone out. One thread at a time.
class LineWriter {
 public:
  // Errors call the output `name`. Throws std::system_error if it cannot be written without waiting.
  LineWriter(int descriptor, std::size_t most_waiting, std::string name);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // Makes one last try, without waiting, to write what waits; the rest is lost.
  ~LineWriter();

  // Writes `line` and a "\n" now or later, in order, or drops them.
  void Write(std::string_view line);
  // Writes as much of what waits as the output takes now.
  void Flush();
  // The descriptor to watch for room while something waits, else -1.
  int waiting_on() const { return written_ < waiting_.size() ? descriptor_ : -1; }

 private:
  void Lose(std::string_view why);

  int descriptor_;
  int own_descriptor_ = -1;  // the output's file opened anew, whose flags are this writer's alone
  bool socket_ = false;
  std::size_t most_waiting_;
  std::string name_;
  std::string waiting_;  // whole lines, of which the first `written_` bytes have gone out
  std::size_t written_ = 0;
  bool losing_ = false;  // a loss has been told, and not everything has gone out since
};

}  // namespace storyshell
