#include "net/reply_table.h"

#include <utility>

namespace storyshell {

void ReplyTable::Expect(const std::string& seq) {
  const std::scoped_lock lock(mutex_);
  unclaimed_.erase(seq);
  expected_[seq].clear();
}

void ReplyTable::Store(const std::string& seq, std::string reply) {
  const std::scoped_lock lock(mutex_);
  unclaimed_.erase(seq);
  (expected_.contains(seq) ? expected_ : unclaimed_)[seq] = std::move(reply);
  if (unclaimed_.size() > kMostUnclaimed) unclaimed_.erase(unclaimed_.begin());
}

NullableText ReplyTable::Find(std::string_view seq) const {
  const std::scoped_lock lock(mutex_);
  const Entries& entries = expected_.contains(seq) ? expected_ : unclaimed_;
  const auto found = entries.find(seq);
  return found == entries.end() ? NullableText() : found->second;
}

NullableText ReplyTable::Remove(std::string_view seq) {
  const std::scoped_lock lock(mutex_);
  Entries& entries = expected_.contains(seq) ? expected_ : unclaimed_;
  const auto found = entries.find(seq);
  if (found == entries.end()) return std::nullopt;
  std::string reply = std::move(found->second);
  entries.erase(found);
  return reply;
}

std::size_t ReplyTable::size() const {
  const std::scoped_lock lock(mutex_);
  return expected_.size() + unclaimed_.size();
}

}  // namespace storyshell
