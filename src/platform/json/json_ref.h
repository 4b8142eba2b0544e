#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/json/json.h"

namespace storyshell {

// A nullable handle to a JSON value that is shared or changed in place: copies of the handle see each other's edits.
// Going through a null handle throws JsonError.
class JsonRef {
 public:
  JsonRef() = default;
  JsonRef(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): null is spelled as for any pointer
  explicit JsonRef(Json value) : root_(std::make_shared<Json>(std::move(value))) {}

  // A new object: JsonRef::Object({{"name", value}, ...}).
  static JsonRef Object(Json::initializer_list_t members = {}) { return JsonRef(Json::object(members)); }

  // A handle to the place `where` inside this value. It keeps the whole document alive and finds the place afresh at
  // each use, so it throws, rather than dangles, once an edit has removed that place.
  JsonRef Inner(const Json::json_pointer& where) const;

  explicit operator bool() const { return root_ != nullptr; }
  Json& operator*() const;
  Json* operator->() const { return &**this; }
  // The member `name`, added as null when absent.
  Json& operator[](std::string name) const { return (**this)[std::move(name)]; }

  // The value, or a JSON null for a null handle.
  Json ValueOrNull() const { return *this ? **this : Json(); }

  // Identity: whether both are handles to the same value.
  friend bool operator==(const JsonRef&, const JsonRef&) = default;
  // The text form of the value; nothing for a null handle.
  friend std::string ToText(const JsonRef& json) { return json ? ToText(*json) : ""; }

 private:
  std::shared_ptr<Json> root_;
  Json::json_pointer where_;
};

}  // namespace storyshell
