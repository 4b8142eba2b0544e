#pragma once

#include <memory>
#include <stdexcept>

namespace storyshell {

// Derives from std::enable_shared_from_this, as components and data objects do.
template <class T>
concept SharedObject = requires(const T& object) { object.weak_from_this(); };

// What handles, callbacks and member coroutines know an object's lifetime by. It has expired by the time of the
// object's destructor. Throws std::logic_error when there is no owner yet, as in a constructor: nothing could then tell
// when the object is gone.
std::weak_ptr<const void> OwnerOf(const SharedObject auto& object) {
  std::weak_ptr<const void> owner = object.weak_from_this();
  const std::weak_ptr<const void> none;
  if (!owner.owner_before(none) && !none.owner_before(owner)) {
    throw std::logic_error(
        "no shared pointer owns the object yet, so its constructor cannot bind a callback to it, hand it out or start "
        "one of its tasks: do that in OnCreate or, for a data object, once it has been created");
  }
  return owner;
}

}  // namespace storyshell
