/*
 * Runs coroutine tasks on the engine's simulated clock and checks when they resume, where their
 * errors go and when their frames are destroyed. Time passes as a test runs frames, with Frame and
 * Advance or inside Await; work from other threads is awaited with AwaitThreads. Shared counters
 * are held by the coroutines themselves: the value tells how many steps ran, and a use_count back
 * at 1 that no coroutine frame holds one any longer.
 */
#include <thread>

#include "platform/task/waits.h"
#include "platform/task/worker.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class Tasks : public EngineTest {};

Task<int> After(Duration delay, int value) {
  co_await Delay(delay);
  co_return value;
}

Task<int> FailAfter(Duration delay, std::string message) {
  co_await Delay(delay);
  throw std::runtime_error(message);
}

// Counts once before the wait and once after it, so 1 means suspended and 2 finished. The pointer
// is taken by value, since a forgotten task may outlive its caller's scope.
Task<> CountAround(Task<> wait, std::shared_ptr<int> count) {
  ++*count;
  co_await wait;
  ++*count;
}

TEST_F(Tasks, RunAtOnceAndGoOnWithoutAnOwner) {
  const auto count = std::make_shared<int>();
  CountAround(Delay(1s), count).Forget();
  EXPECT_EQ(*count, 1);
  Frame(999ms);
  EXPECT_EQ(*count, 1);
  Frame(1ms);
  EXPECT_EQ(*count, 2);
}

TEST_F(Tasks, DelaysFollowScaledTime) {
  const Task<> delay = Delay(1s);
  engine().time().scale = 0;
  Frame(1h);
  EXPECT_FALSE(delay.done());
  engine().time().scale = 2;
  Frame(500ms);
  EXPECT_TRUE(delay.done());
  EXPECT_EQ(engine().time().unscaled(), 1h + 500ms);
}

TEST_F(Tasks, ATimeOutOfRangeCountsAsTheLongestAndANaNAsNone) {
  EXPECT_EQ(Seconds(1e30), Duration::max());
  EXPECT_EQ(Seconds(-INFINITY), Duration::min());
  EXPECT_EQ(Seconds(NAN), 0s);
  engine().time().scale = INFINITY;
  Advance(2s, 1s);
  EXPECT_EQ(engine().time().scaled(), Duration::max());
}

TEST_F(Tasks, AZeroDelayInALoopTakesOneFrameEachTime) {
  int rounds = 0;
  // The pointer is a parameter because the coroutine's frame keeps its parameters, while captures
  // would die with this temporary lambda.
  [](int* count) -> Task<> {
    for (;; ++*count) co_await Delay(0s);
  }(&rounds)
                        .Forget();
  Frame();
  Frame();
  EXPECT_EQ(rounds, 2);
}

TEST_F(Tasks, AnErrorReachesTheWaiterOrElseTheErrorLog) {
  EXPECT_EQ(ErrorOf([&] { Await(FailAfter(1s, "taken")); }), "taken");
  FailAfter(1s, "forgotten").Forget();
  FailAfter(1s, "quiet").ForgetQuietly();
  Advance(1s);
  EXPECT_THAT(log->errors(), ElementsAre("forgotten"));
}

TEST_F(Tasks, WhenAllKeepsTheOrderAndWaitsForAllEvenAfterAnError) {
  const auto both = [](Task<int> a, Task<int> b) {
    std::vector<Task<int>> tasks;
    tasks.push_back(std::move(a));
    tasks.push_back(std::move(b));
    return WhenAll(std::move(tasks));
  };
  EXPECT_THAT(Await(both(After(2s, 1), After(1s, 2))), ElementsAre(1, 2));
  // The first error, at 1 s, is the one reported, yet the wait lasts until the other task fails at
  // 3 s; with the 2 s above, the clock stands at 5 s.
  EXPECT_EQ(ErrorOf([&] { Await(both(FailAfter(1s, "first"), FailAfter(3s, "second"))); }), "first");
  EXPECT_EQ(engine().time().scaled(), 5s);
  EXPECT_THAT(log->errors(), IsEmpty());
}

TEST_F(Tasks, ALoserRunsToItsEndUnlessItOnlyWaits) {
  int tests = 0;
  const auto count = std::make_shared<int>();
  // The 50 ms delay wins, at index 1. The bare condition is then no longer tested, but the
  // counting task still reaches 2 and the late failure lands in the log.
  EXPECT_EQ(Await(WhenAny(WaitUntil([&] { return ++tests < 0; }), Delay(50ms), CountAround(Delay(1s), count),
                          WhenAny(FailAfter(1s, "late")))),
            1);
  const int tests_so_far = tests;
  Advance(2s);
  EXPECT_EQ(tests, tests_so_far);
  EXPECT_EQ(*count, 2);
  EXPECT_EQ(count.use_count(), 1);
  EXPECT_THAT(log->errors(), ElementsAre("late"));
}

TEST_F(Tasks, ALoserMayItselfCompleteTheWinner) {
  const TaskSource<> source;
  const auto count = std::make_shared<int>();
  const auto loser = [](TaskSource<> winner, std::shared_ptr<int> steps) -> Task<> {
    co_await Delay(1s);
    winner.Resolve();
    ++*steps;
    co_await Delay(1s);
    ++*steps;
  };
  EXPECT_EQ(Await(WhenAny(source.task(), loser(source, count))), 0);
  Advance(2s);
  EXPECT_EQ(*count, 2);
}

TEST_F(Tasks, LongRunsAndLongChainsNeedNoStack) {
  const auto sum = []() -> Task<int> {
    int total = 0;
    // Each inner task ends without suspending; if each resumption nested in the one before,
    // 200,000 rounds would exhaust the stack.
    for (int i = 0; i < 200'000; ++i) total += co_await []() -> Task<int> { co_return 1; }();
    co_return total;
  };
  EXPECT_EQ(sum().Take(), 200'000);

  Task<int> chain = After(1s, 0);
  for (int i = 0; i < 100'000; ++i)
    chain = [](Task<int> inner) -> Task<int> { co_return 1 + co_await inner; }(std::move(chain));
  EXPECT_EQ(Await(std::move(chain)), 100'000);
}

TEST_F(Tasks, ShutdownDestroysSuspendedTasksWithoutResumingThem) {
  const auto count = std::make_shared<int>();
  const TaskSource<> source;
  const Task<> kept = CountAround(CountAround(source.task(), count), count);
  CountAround(Delay(1s), count).Forget();
  // Holds something whose destructor completes what an older task waits for.
  CountAround(
      WaitUntil([guard = std::shared_ptr<void>(nullptr, [source](void*) { source.Resolve(); })] { return false; }),
      count)
      .Forget();
  CountAround(RunOffThread([count] {}), count).Forget();
  Shutdown();
  // Two steps come from the nested pair and one from each of the three forgotten tasks. The second
  // steps never run, even though destroying the guard resolves the source that the kept tasks wait
  // for.
  EXPECT_EQ(*count, 5);
  EXPECT_EQ(count.use_count(), 1);
  EXPECT_FALSE(kept.done());
}

TEST_F(Tasks, ShutdownAlsoEndsWhatTheDestructorsOfDroppedWorkStart) {
  const auto count = std::make_shared<int>();
  const auto post_dropping = [](auto last_act) {
    Engine::Current().main_thread().Post([guard = std::shared_ptr<void>(nullptr, last_act)] {});
  };
  const auto start_waiting = [&count](void*) { CountAround(Delay(1s), count).Forget(); };
  post_dropping(start_waiting);
  // Destroying this closure posts another, whose destruction starts a wait in turn, so shutdown
  // must go on until nothing new appears; the two waits count one step each.
  post_dropping([=](void*) { post_dropping(start_waiting); });
  Shutdown();
  EXPECT_EQ(*count, 2);
  EXPECT_EQ(count.use_count(), 1);
}

TEST_F(Tasks, OffThreadWorkResumesOnTheMainThread) {
  const auto threads = []() -> Task<std::pair<std::thread::id, std::thread::id>> {
    const auto worker = co_await RunOffThread([] { return std::this_thread::get_id(); });
    co_return {worker, std::this_thread::get_id()};
  };
  const auto [worker, resumed] = AwaitThreads(threads());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(resumed, std::this_thread::get_id());
  EXPECT_EQ(ErrorOf([&] { AwaitThreads(RunOffThread([] { throw std::runtime_error("far away"); })); }), "far away");
}

}  // namespace
}  // namespace storyshell
