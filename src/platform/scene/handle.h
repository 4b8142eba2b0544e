#pragma once

#include <concepts>
#include <memory>
#include <stdexcept>

#include "platform/ownership.h"

namespace storyshell {

// Refers to a component or scene object without owning it. It tests false once that is destroyed, and going through
// it then throws. A pointer or reference taken from it is good until the end of the frame, but not across a wait.
template <class T>
class Handle {
 public:
  Handle() = default;
  // NOLINTBEGIN(google-explicit-constructor): converts as a pointer does
  Handle(T* target) {
    if (target) target_ = std::shared_ptr<T>(OwnerOf(*target).lock(), target);
  }
  template <std::derived_from<T> Derived>
  Handle(const Handle<Derived>& other) : Handle(other.get()) {}
  // NOLINTEND(google-explicit-constructor)

  T* get() const {
    const std::shared_ptr<T> target = target_.lock();
    return target && !target->destroyed() ? target.get() : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T& operator*() const {
    T* target = get();
    if (!target) throw std::logic_error("the component or scene object is absent or has been destroyed");
    return *target;
  }
  T* operator->() const { return &**this; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }

 private:
  std::weak_ptr<T> target_;
};

}  // namespace storyshell
