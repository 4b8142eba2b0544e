/*
 * Resolves a handle by walking its path from the shared root at each use.
 */
#include "platform/json/json_ref.h"

namespace storyshell {

JsonRef JsonRef::Inner(const Json::json_pointer& where) const {
  JsonRef inner = *this;
  // Appends to the path: /a with /b gives /a/b.
  inner.where_ /= where;
  return inner;
}

Json& JsonRef::operator*() const {
  if (!root_) throw JsonError("the JSON object is null");
  if (where_.empty()) return *root_;
  if (!root_->contains(where_)) throw JsonError("the JSON value is no longer in its document");
  return root_->at(where_);
}

}  // namespace storyshell
