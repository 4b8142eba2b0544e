#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/log/log.h"

namespace storyshell::OrlwinWorkSpace {

// What a pool does when the element on top of its stack is returned once more. It notices no other double return: such
// an element is later handed out twice.
enum class RepeatedRelease { kIgnore, kLogAndAccept };

// Hands out the element that was returned last, or a new one. It never shrinks and takes no locks.
template <std::default_initializable T, RepeatedRelease kRepeated>
class StackPool {
 public:
  using Action = std::function<void(T&)>;

  // Called on every hand-out and on every accepted return. Either may be null.
  StackPool(Action actionOnGet, Action actionOnRelease)
      : getAction(std::move(actionOnGet)), rAction(std::move(actionOnRelease)) {}

  std::int32_t countAll() const { return created_; }
  std::int32_t countInactive() const { return static_cast<std::int32_t>(sk.size()); }
  std::int32_t countActive() const { return countAll() - countInactive(); }

  std::shared_ptr<T> Get() {
    if (sk.empty()) {
      sk.push_back(std::make_shared<T>());
      ++created_;
    }
    std::shared_ptr<T> element = std::move(sk.back());
    sk.pop_back();
    if (getAction) getAction(*element);
    return element;
  }

  // Throws std::invalid_argument for null.
  void Release(std::shared_ptr<T> element) {
    if (!element) throw std::invalid_argument("null cannot be returned to a pool");
    if (!sk.empty() && sk.back() == element) {
      if (kRepeated == RepeatedRelease::kIgnore) return;
      EngineLog::Error("Internal error. Trying to destroy object that is already released to pool.");
    }
    if (rAction) rAction(*element);
    sk.push_back(std::move(element));
  }

 private:
  std::vector<std::shared_ptr<T>> sk;  // the idle elements
  Action getAction;
  Action rAction;
  std::int32_t created_ = 0;
};

template <class T>
using ObjectPool = StackPool<T, RepeatedRelease::kIgnore>;
template <class T>
using ObjectPoo2l = StackPool<T, RepeatedRelease::kLogAndAccept>;

}  // namespace storyshell::OrlwinWorkSpace
