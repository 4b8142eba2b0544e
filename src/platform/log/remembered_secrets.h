#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/reading.h"

namespace storyshell {

struct RememberedSecret;

// The forms of the secrets given to RememberSecret and RememberLaunchSecrets, with an index of their first bytes: a
// reading is gone through once, whatever the number of secrets, and searched again only for those whose first bytes it
// holds. Immutable, so that lines are searched without a lock while a secret is being remembered.
class RememberedForms {
 public:
  // Those remembered now. Any thread.
  static std::shared_ptr<const RememberedForms> Now();

  RememberedForms(const std::deque<std::shared_ptr<const RememberedSecret>>& rotating,
                  const std::vector<std::shared_ptr<const RememberedSecret>>& launch);

  // Marks each place of a remembered secret in the reading. Linear, whatever the secrets.
  void Mark(const Reading& reading, std::vector<bool>& is_secret) const;

 private:
  static constexpr int kSlotBits = 16;
  static std::size_t Slot(std::uint64_t head);

  std::vector<std::shared_ptr<const RememberedSecret>> secrets_;  // which own the forms
  std::vector<const std::string*> forms_;
  std::vector<std::pair<std::uint64_t, std::size_t>> heads_;  // the first bytes of each form, and its index
  std::bitset<std::size_t{1} << kSlotBits> maybe_head_;
};

}  // namespace storyshell
