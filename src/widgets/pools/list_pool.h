#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "widgets/pools/object_pool.h"

namespace storyshell::OrlwinWorkSpace {

// One pool of lists for each element type and `Tag`, which lives as long as the process. A list comes out empty, with
// the capacity that it had. Main thread only.
template <class T, class Tag>
class SharedListPool {
 public:
  using List = std::vector<T>;

  static std::shared_ptr<List> Get() { return s_ListPool().Get(); }
  static void Release(std::shared_ptr<List> toRelease) { s_ListPool().Release(std::move(toRelease)); }

 private:
  static ObjectPool<List>& s_ListPool() {
    static ObjectPool<List> lists(nullptr, [](List& list) { list.clear(); });
    return lists;
  }
};

// The outlines' own, whose lists grow large. Not for stories.
template <class T>
using ListPool = SharedListPool<T, struct OutlineLists>;
// For the colour effects, and for stories.
template <class T>
using ListPoolEffect = SharedListPool<T, struct EffectLists>;

}  // namespace storyshell::OrlwinWorkSpace
