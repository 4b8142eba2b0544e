#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace storyshell {

// Writes lines to a pipe, terminal, socket or file, which it does not own, on a thread of its own: no caller waits for
// whoever reads them, nor for the disk. The descriptor is written as it was given, and its flags stay as they are,
// since they belong to an open file that others may share. A reader that has gone fails the write, and raises no
// SIGPIPE.
//
// Each line goes out in one write, and a line longer than PIPE_BUF (4,096 bytes) in pieces of that size, between which
// no other line of this process's writers comes: the writers of one file (standard output and standard error after
// 2>&1) share one thread. So a line of at most PIPE_BUF bytes reaches a pipe whole, whoever else writes to it; into a
// longer one, the system may let another process's write land, as it does for any writer.
//
// What the reader has not taken waits, `most_waiting` bytes at most: a line that finds no room is dropped whole, and so
// is one whose write fails. Each burst of such losses is told once; a burst ends when all that waited has gone out.
class LineWriter {
 public:
  // Makes the line that tells `loss`.
  using LossLine = std::function<std::string(std::string_view loss)>;

  // How long the end waits for a reader who takes nothing.
  static constexpr std::chrono::seconds kPatienceAtEnd{5};

  // Errors call the output `name`. A burst of losses is told in `told_in`, which must outlive this writer, at its first
  // loss, on the thread that writes or destroys this; without it, in this output itself, with the number of lines
  // lost, once the burst has ended: so that nothing here writes to the log, and the log may be this output.
  LineWriter(int descriptor, std::size_t most_waiting, std::string name, LossLine loss_line,
             LineWriter* told_in = nullptr);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // Waits until all that waits has gone out, as long as the reader takes some of it every kPatienceAtEnd. What is
  // left then is dropped, and told; a line of it that has begun is cut short. The write that waited may still wait,
  // until the reader reads or goes: the descriptor must stay open as long as the process runs.
  ~LineWriter();

  // Any thread. Writes `line` and a "\n" later, after the lines written before it, or drops them.
  void Write(std::string_view line);

 private:
  class Output;
  struct Channel;

  std::shared_ptr<Output> output_;
  Channel* channel_;  // in *output_
  LineWriter* told_in_;
};

}  // namespace storyshell
