#include "net/reply_table.h"

#include <utility>

namespace storyshell {

void ReplyTable::Expect(const std::string& seq) {
  const std::scoped_lock lock(mutex_);
  TakeUnclaimed(seq);
  expected_[seq].clear();
}

std::size_t ReplyTable::Store(const std::string& seq, std::string reply) {
  const std::scoped_lock lock(mutex_);
  TakeUnclaimed(seq);
  if (const auto waiting = expected_.find(seq); waiting != expected_.end()) {
    waiting->second = std::move(reply);
    return 0;
  }
  unclaimed_bytes_ += seq.size() + reply.size();
  unclaimed_[seq] = std::move(reply);
  std::size_t dropped = 0;
  while (unclaimed_.size() > kMostUnclaimed || unclaimed_bytes_ > kMostUnclaimedBytes) {
    TakeUnclaimed(unclaimed_.begin()->first);
    ++dropped;
  }
  return dropped;
}

NullableText ReplyTable::Find(std::string_view seq) const {
  const std::scoped_lock lock(mutex_);
  const Entries& entries = expected_.contains(seq) ? expected_ : unclaimed_;
  const auto found = entries.find(seq);
  return found == entries.end() ? NullableText() : found->second;
}

NullableText ReplyTable::Remove(std::string_view seq) {
  const std::scoped_lock lock(mutex_);
  const auto waiting = expected_.find(seq);
  if (waiting == expected_.end()) return TakeUnclaimed(seq);
  std::string reply = std::move(waiting->second);
  expected_.erase(waiting);
  return reply;
}

std::size_t ReplyTable::size() const {
  const std::scoped_lock lock(mutex_);
  return expected_.size() + unclaimed_.size();
}

NullableText ReplyTable::TakeUnclaimed(std::string_view seq) {
  const auto found = unclaimed_.find(seq);
  if (found == unclaimed_.end()) return std::nullopt;
  unclaimed_bytes_ -= found->first.size() + found->second.size();
  std::string reply = std::move(found->second);
  unclaimed_.erase(found);
  return reply;
}

}  // namespace storyshell
