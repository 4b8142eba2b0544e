#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/ownership.h"

namespace storyshell {

// A nullable function that can be compared, so that a list of listeners can hold each once and remove it again.
// Equal are: the same function, the same method on the same object, and copies of one callback. To remove a capturing
// lambda, then, keep the Callback that was made of it. A result is dropped; a Task runs on by itself.
template <class... Args>
class Callback {
 public:
  Callback() = default;
  // NOLINTBEGIN(google-explicit-constructor): converts as std::function does
  Callback(std::nullptr_t) {}
  template <std::invocable<Args...> Function>
    requires(!std::same_as<Function, Callback>)
  Callback(Function function) {
    if constexpr (std::is_pointer_v<Function> || std::same_as<Function, std::function<void(Args...)>>) {
      if (!function) return;
    }
    target_ = std::make_shared<TargetOf<Function>>(std::move(function));
  }
  // NOLINTEND(google-explicit-constructor)

  // Once a component has been destroyed, or any other SharedObject is gone, calls do nothing. Binding one in its own
  // constructor throws: do that in OnCreate. An object of any other kind must outlive the calls.
  template <class Object, class Method>
    requires std::invocable<Method, Object*, Args...>
  Callback(Object* object, Method method) : Callback(Bound<Object, Method>(object, method)) {}

  explicit operator bool() const { return target_ != nullptr; }

  // Throws std::bad_function_call when null.
  void operator()(Args... args) const {
    if (!target_) throw std::bad_function_call();
    std::shared_ptr(target_)->Call(std::move(args)...);  // held, as the call may replace this callback
  }

  friend bool operator==(const Callback& a, const Callback& b) {
    return a.target_ == b.target_ || (a && b && a.target_->Equals(*b.target_));
  }

 private:
  struct Target {
    virtual ~Target() = default;
    virtual void Call(Args... args) = 0;
    virtual bool Equals(const Target& other) const = 0;
  };

  template <class Function>
  struct TargetOf final : Target {
    explicit TargetOf(Function target) : function(std::move(target)) {}

    void Call(Args... args) override { (void)std::invoke(function, std::move(args)...); }
    bool Equals(const Target& other) const override {
      if constexpr (std::equality_comparable<Function>) {
        const auto* alike = dynamic_cast<const TargetOf*>(&other);
        return alike && alike->function == function;
      }
      return false;
    }

    Function function;
  };

  template <class Object, class Method>
  class Bound {
   public:
    Bound(Object* object, Method method) : object_(object), method_(method) {
      if constexpr (SharedObject<Object>) owner_ = OwnerOf(*object);
    }

    void operator()(Args... args) const {
      const std::shared_ptr<const void> held = owner_.lock();
      if (SharedObject<Object> && !held) return;
      if constexpr (requires { object_->destroyed(); }) {
        if (object_->destroyed()) return;
      }
      (void)std::invoke(method_, object_, std::move(args)...);
    }

    // A new object at the address of one that is gone has another owner.
    bool operator==(const Bound& other) const {
      return object_ == other.object_ && method_ == other.method_ && !owner_.owner_before(other.owner_) &&
             !other.owner_.owner_before(owner_);
    }

   private:
    Object* object_;
    Method method_;
    std::weak_ptr<const void> owner_;
  };

  std::shared_ptr<Target> target_;
};

}  // namespace storyshell
