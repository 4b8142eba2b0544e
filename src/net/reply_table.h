#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/json/ordered_map.h"
#include "platform/text/text.h"

namespace storyshell {

// WebSocket replies by sequence text. An empty entry is a request that is still waiting. Any thread.
class ReplyTable {
 public:
  // Of the replies that nobody waits for, only this many of the newest are kept.
  static constexpr std::size_t kMostUnclaimed = 1024;

  // Makes an empty entry, which stays until it is removed.
  void Expect(const std::string& seq);
  void Store(const std::string& seq, std::string reply);
  // Null when there is no such entry.
  NullableText Find(std::string_view seq) const;
  // The same, and the entry is gone.
  NullableText Remove(std::string_view seq);
  std::size_t size() const;

 private:
  using Entries = OrderedMap<std::string, std::string>;

  mutable std::mutex mutex_;
  Entries expected_;
  Entries unclaimed_;  // oldest first
};

}  // namespace storyshell
