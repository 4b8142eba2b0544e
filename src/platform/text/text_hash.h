#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace storyshell {

// The hash of every index whose keys may come from outside. The standard library's hash of a text has a fixed seed
// and can be undone, so that anyone can make thousands of keys that share one hash and turn each look-up into a walk
// past all of them. This one is SipHash-1-3 under a secret drawn once per process, at its first use: nobody outside
// can aim keys at it. Equal texts hash alike within one process, in the shell and in every story it loads, but not
// across runs. Any thread.
struct TextHash {
  using is_transparent = void;
  // Not noexcept, although it throws nothing: the standard containers then keep each key's hash beside it, and do not
  // hash every key again to grow or to walk a bucket.
  std::size_t operator()(std::string_view text) const;
};

// Maps and sets by text, with that hash. They also find a key given as a view, without copying it.
template <class Value>
using TextHashMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextHashSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// SipHash with `compression` rounds a block and `finalization` rounds at the end, under `key`. TextHash is
// SipHash<1, 3> under the process's secret; SipHash<2, 4> is the published reference form.
struct SipKey {
  std::uint64_t k0;
  std::uint64_t k1;
};
template <int compression, int finalization>
std::uint64_t SipHash(SipKey key, std::string_view text) noexcept;

extern template std::uint64_t SipHash<1, 3>(SipKey, std::string_view) noexcept;
extern template std::uint64_t SipHash<2, 4>(SipKey, std::string_view) noexcept;

}  // namespace storyshell
