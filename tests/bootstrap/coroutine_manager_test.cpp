/*
 * Checks when CoroutineManager runs queued work, with Frame as the step that works through the
 * queue. Within a frame actions go before functions, an action queued by an action still runs, and
 * an exception ends the frame's work but leaves the rest queued.
 */
#include "bootstrap/coroutine_manager.h"

#include <thread>

#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class WorkQueue : public EngineTest {
 protected:
  std::shared_ptr<CoroutineManager> queue = CoroutineManager::instance().Share();
};

TEST_F(WorkQueue, RunsActionsThenFunctionsIncludingWhatTheyQueue) {
  UseTestEnvironment();
  queue->EnqueueFunc([&] {
    // The actions of this frame are done by the time functions run, so this one waits for the
    // next.
    queue->EnqueueAction([] { Logger::Log("next frame"); });
    return false;
  });
  queue->EnqueueAction(nullptr);
  queue->EnqueueAction([&] { queue->EnqueueAction([] { Logger::Log("same frame"); }); });
  Frame();
  EXPECT_THAT(log->infos(), ElementsAre("same frame", "Returned value: False"));
  Frame();
  EXPECT_THAT(log->infos(), ElementsAre("same frame", "Returned value: False", "next frame"));
}

TEST_F(WorkQueue, GoesOnInTheNextFrameAfterAnError) {
  int runs = 0;
  queue->EnqueueAction([] { throw std::runtime_error("broken"); });
  queue->EnqueueAction([&] { ++runs; });
  queue->EnqueueFunc([&] { return ++runs > 0; });
  Frame();
  EXPECT_EQ(runs, 0);
  Frame();
  EXPECT_EQ(runs, 2);
  EXPECT_THAT(log->exceptions(), ElementsAre("broken"));
}

TEST_F(WorkQueue, RunsEachItemFromManyThreadsExactlyOnce) {
  constexpr int kThreads = 4;
  constexpr int kItems = 4000;
  std::vector<int> runs(kItems);
  int total = 0;
  std::vector<std::jthread> threads;
  threads.reserve(kThreads);
  for (int first = 0; first < kThreads; ++first) {
    threads.emplace_back([&, first] {
      for (int i = first; i < kItems; i += kThreads) {
        // The plain counters need no lock, because items run in the frame and not on the queuing
        // threads. Thread 1 queues items 1, 5, 9 and so on.
        const auto item = [&, i] { return ++runs[i] + ++total > 0; };
        i % 3 == 0 ? queue->EnqueueFunc(item) : queue->EnqueueAction(item);
      }
    });
  }
  SpinUntil([&] { return total >= kItems; });
  Frame();
  EXPECT_THAT(runs, Each(1));
}

}  // namespace
}  // namespace storyshell
