/*
 * Measures time, allocations and process memory for the figures. Replacing the global operators
 * new and delete routes the program's C++ allocations through per-thread counters, which the
 * allocation measurements read before and after an action. The time ratios run both sides in
 * calibrated batches and take a median, while resident memory comes from the process's status file
 * under /proc.
 */
#include "bench/measure.h"

#include <malloc.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

thread_local std::size_t allocations = 0;
// What this thread has allocated less what it has freed, which memory freed by another thread can make negative.
thread_local std::ptrdiff_t held_bytes = 0;
thread_local std::ptrdiff_t peak_held_bytes = 0;

void* Counted(void* memory) {
  ++allocations;
  if (!memory) throw std::bad_alloc();
  // Counts the usable size, which may exceed the request, because Free can ask for the same figure
  // without a stored size.
  held_bytes += static_cast<std::ptrdiff_t>(malloc_usable_size(memory));
  peak_held_bytes = std::max(peak_held_bytes, held_bytes);
  return memory;
}

void Free(void* memory) {
  // The size has to be read before the block is freed; for null it is 0.
  held_bytes -= static_cast<std::ptrdiff_t>(malloc_usable_size(memory));
  std::free(memory);
}

}  // namespace

// The array and no-throw forms go through these.
void* operator new(std::size_t size) { return Counted(std::malloc(std::max<std::size_t>(size, 1))); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Counted(std::aligned_alloc(static_cast<std::size_t>(alignment), std::max<std::size_t>(size, 1)));
}
void operator delete(void* memory) noexcept { Free(memory); }
void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept { Free(memory); }

namespace storyshell::bench {
namespace {

constexpr int kTurns = 21;
constexpr Elapsed kBatch = std::chrono::milliseconds(20);

// Runs that many calls and gives their time.
using Batch = std::function<Elapsed(int calls)>;

int CallsPerBatch(const Batch& batch) {
  // Doubles until a batch lasts 20 ms: calls of 3 ms give 3, 6, 12 and then 24 ms, so 8 calls.
  int calls = 1;
  while (batch(calls) < kBatch) calls *= 2;
  return calls;
}

double MedianRatio(const Batch& subject, const Batch& baseline) {
  const int subject_calls = CallsPerBatch(subject);
  const int baseline_calls = CallsPerBatch(baseline);
  std::vector<double> ratios(kTurns);
  for (double& ratio : ratios) {
    // Subject and baseline alternate within each turn, so a slow drift of the machine's speed
    // touches both sides of a ratio.
    const Elapsed subject_time = subject(subject_calls) / subject_calls;
    ratio = subject_time / (baseline(baseline_calls) / baseline_calls);
  }
  std::ranges::sort(ratios);
  // With 21 turns this is element 10, so a few disturbed turns do not move the result.
  return ratios[kTurns / 2];
}

Batch Timed(const Action& action) {
  // Holds the action by reference, so the batch must not outlive it.
  return [&action](int calls) {
    return TimeOf([&] {
      for (int i = 0; i < calls; ++i) action();
    });
  };
}

Batch Summed(const std::function<Elapsed()>& call) {
  return [&call](int calls) {
    Elapsed total{};
    for (int i = 0; i < calls; ++i) total += call();
    return total;
  };
}

double StatusMiB(int process, std::string_view label) {
  std::ifstream status("/proc/" + (process == 0 ? "self" : std::to_string(process)) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The file gives kB, and stod skips the padding and stops at the unit: "20480 kB" becomes 20.
    if (line.starts_with(label)) return std::stod(line.substr(label.size())) / 1024;
  }
  throw std::runtime_error("cannot read the memory use of the process");
}

}  // namespace

Elapsed TimeOf(const Action& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::steady_clock::now() - start;
}

double TimeRatio(const Action& subject, const Action& baseline) { return MedianRatio(Timed(subject), Timed(baseline)); }

double ReportedTimeRatio(const std::function<Elapsed()>& subject, const std::function<Elapsed()>& baseline) {
  return MedianRatio(Summed(subject), Summed(baseline));
}

std::size_t AllocationsIn(const Action& action) {
  const std::size_t before = allocations;
  action();
  return allocations - before;
}

std::size_t PeakBytesIn(const Action& action) {
  const std::ptrdiff_t before = held_bytes;
  // Starting the peak at the current level keeps the difference below from going negative, even
  // when held_bytes itself is.
  peak_held_bytes = before;
  action();
  return static_cast<std::size_t>(peak_held_bytes - before);
}

double ResidentMiB(int process) { return StatusMiB(process, "VmRSS:"); }
double PeakResidentMiB(int process) { return StatusMiB(process, "VmHWM:"); }

void ResetPeakResident(int process) {
  std::ofstream reset("/proc/" + std::to_string(process) + "/clear_refs");
  // Writing 5 resets VmHWM to the present resident size; the flush makes a refused write show in
  // the stream's state here.
  if (!(reset << "5" << std::flush)) throw std::runtime_error("cannot reset the peak memory use of the process");
}

}  // namespace storyshell::bench
