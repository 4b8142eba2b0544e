/*
 * Checks in which order pools hand elements out again, and what each of two pool kinds does when
 * an element is returned twice.
 */
#include "tests/support/engine_test.h"
#include "widgets/pools/list_pool.h"

namespace storyshell::OrlwinWorkSpace {
namespace {

class Pools : public EngineTest {};

TEST_F(Pools, HandOutTheLastReturnedAndIgnoreItsSecondReturn) {
  ObjectPool<std::string> pool([](std::string& uses) { uses += "get "; }, [](std::string& uses) { uses += "back "; });
  const auto first = pool.Get();
  const auto second = pool.Get();
  pool.Release(first);
  pool.Release(second);
  pool.Release(second);
  EXPECT_EQ(pool.Get(), second);
  // One "back" for two returns: the repeated one neither runs the callback nor stores the element
  // again.
  EXPECT_EQ(*second, "get back get ");
  EXPECT_EQ(std::tuple(pool.countAll(), pool.countActive(), pool.countInactive()), std::tuple(2, 1, 1));
  EXPECT_THROW(pool.Release(nullptr), std::invalid_argument);
  EXPECT_EQ(log->text(), "");
}

TEST_F(Pools, TheOtherKindReportsASecondReturnAndAcceptsIt) {
  ObjectPoo2l<int> pool(nullptr, [](int& returns) { ++returns; });
  const auto element = pool.Get();
  pool.Release(element);
  // This return is reported, yet it still runs the callback and stores the element, so one element
  // counts as two inactive ones.
  pool.Release(element);
  EXPECT_EQ(*element, 2);
  EXPECT_EQ(pool.countInactive(), 2);
  EXPECT_THAT(log->errors(), ElementsAre("Internal error. Trying to destroy object that is already released to pool."));
}

TEST_F(Pools, AListComesBackEmptyWithItsCapacityFromItsOwnPoolOnly) {
  const auto list = ListPoolEffect<int>::Get();
  list->resize(100);
  ListPoolEffect<int>::Release(list);
  // The released list waits in the other pool, so this one must not hand it out.
  EXPECT_NE(ListPool<int>::Get(), list);
  EXPECT_EQ(ListPoolEffect<int>::Get(), list);
  EXPECT_THAT(*list, IsEmpty());
  EXPECT_GE(list->capacity(), 100);
}

}  // namespace
}  // namespace storyshell::OrlwinWorkSpace
