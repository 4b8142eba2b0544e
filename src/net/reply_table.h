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
  // Replies that nobody waits for (late ones, and ones to requests never made) are kept up to this many, and up to
  // this many bytes of sequence text and reply together; past either, the oldest go first. A reply that a request
  // waits for is kept whatever its size.
  static constexpr std::size_t kMostUnclaimed = 1024;
  static constexpr std::size_t kMostUnclaimedBytes = std::size_t{4} << 20;

  // Makes an empty entry, which stays until it is removed.
  void Expect(const std::string& seq);
  // Yields how many replies that nobody waited for had to go to make room.
  [[nodiscard]] std::size_t Store(const std::string& seq, std::string reply);
  // Null when there is no such entry.
  NullableText Find(std::string_view seq) const;
  // The same, and the entry is gone.
  NullableText Remove(std::string_view seq);
  std::size_t size() const;

 private:
  using Entries = OrderedMap<std::string, std::string>;

  // The reply that was stored under `seq` without a wait, if any; the lock is held.
  NullableText TakeUnclaimed(std::string_view seq);

  mutable std::mutex mutex_;
  Entries expected_;
  Entries unclaimed_;  // oldest first
  std::size_t unclaimed_bytes_ = 0;
};

}  // namespace storyshell
