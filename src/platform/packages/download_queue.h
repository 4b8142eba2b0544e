#pragma once

#include <deque>
#include <functional>

#include "platform/bytes.h"
#include "platform/engine.h"
#include "platform/task/task.h"

namespace storyshell {

// Bounds the asset downloads in flight, those of all packages together: each takes a connection, and the process has
// only so many descriptors. Main thread only.
class DownloadQueue : public EngineService {
 public:
  static constexpr int kMostAtOnce = 48;

  static DownloadQueue& instance() { return Engine::Current().Service<DownloadQueue>(); }

  // Calls `download` when its turn comes, in the order of arrival, and yields its result or its error.
  Task<Bytes> Run(std::function<Task<Bytes>()> download);

 private:
  struct Entry {
    std::function<Task<Bytes>()> download;
    TaskSource<Bytes> result;
  };

  // Runs one download after another until none is waiting.
  Task<> RunLane();

  std::deque<Entry> waiting_;
  int lanes_ = 0;
};

}  // namespace storyshell
