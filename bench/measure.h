#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include <benchmark/benchmark.h>

namespace storyshell::bench {

using benchmark::DoNotOptimize;
using Action = std::function<void()>;
using Elapsed = std::chrono::duration<double>;

Elapsed TimeOf(const Action& action);

// The time of one `subject` over that of one `baseline`. The two take turns, in batches of some milliseconds, and the
// median over the turns counts, so that whatever else the machine does falls on both alike.
double TimeRatio(const Action& subject, const Action& baseline);
// The same for calls that report their own time, leaving out what should not count.
double ReportedTimeRatio(const std::function<Elapsed()>& subject, const std::function<Elapsed()>& baseline);

// How often `action` calls operator new on this thread.
std::size_t AllocationsIn(const Action& action);
// The most memory that `action` holds at once, of what this thread allocates, in bytes.
std::size_t PeakBytesIn(const Action& action);

// Of the process with that id; 0 is this one.
double ResidentMiB(int process = 0);
// The most that it has been so far, or since the last reset.
double PeakResidentMiB(int process);
void ResetPeakResident(int process);

}  // namespace storyshell::bench
