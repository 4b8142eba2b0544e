#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace storyshell {

// Writes lines to a pipe, terminal, socket or file, which it does not own, and never waits for whoever reads them.
// What the reader has not taken yet waits here, `most_waiting` bytes at most: a line that finds no room is dropped
// whole, and so is what waits when a write fails. Each burst of such losses is told once; a burst ends when everything
// that waited has gone out. One thread at a time.
class LineWriter {
 public:
  // Makes the line of this output that tells `loss`, for a writer that tells its losses in its output.
  using LossLine = std::function<std::string(std::string_view loss)>;

  // Errors call the output `name`. A burst of losses is told in the log, as an error, at its first loss; with
  // `loss_line`, in this output itself, with the number of lines lost, once the burst has ended: so that nothing
  // here writes to the log, and the log may be this output. Throws std::system_error if the output cannot be written
  // without waiting.
  LineWriter(int descriptor, std::size_t most_waiting, std::string name, LossLine loss_line = {});
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // Makes one last try, without waiting, to write what waits; the rest is lost.
  ~LineWriter();

  // Writes `line` and a "\n" now or later, in order, or drops them.
  void Write(std::string_view line);
  // Writes as much of what waits as the output takes now, as Write does too. A burst that ends here is told here: on
  // the caller's thread, `loss_line` makes the line.
  void Flush();
  // The descriptor to watch for room while something waits, else -1.
  int waiting_on() const { return written_ < waiting_.size() ? descriptor_ : -1; }

 private:
  // `lines` are lost, since the output failed with `error`, or for want of room if that is 0.
  void Lose(std::size_t lines, int error);
  std::string Cause(int error) const;

  int descriptor_;
  int own_descriptor_ = -1;  // the output's file opened anew, whose flags are this writer's alone
  bool socket_ = false;
  std::size_t most_waiting_;
  std::string name_;
  LossLine loss_line_;
  std::string waiting_;  // whole lines, of which the first `written_` bytes have gone out
  std::size_t written_ = 0;
  bool losing_ = false;  // in a burst of losses, whose first had the cause `first_error_`
  int first_error_ = 0;
  std::size_t lost_ = 0;  // lines, in this burst
};

}  // namespace storyshell
