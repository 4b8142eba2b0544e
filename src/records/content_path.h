#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.h"

namespace storyshell {

// A place in a JSON document: names joined by ".", and array indices in brackets, as in "a.b[2].c". A name is any
// characters but dots and brackets.
class ContentPath {
 public:
  // Throws std::invalid_argument for a malformed path, the empty one included.
  explicit ContentPath(std::string_view path);

  // Null when the document has no such place.
  Json* Select(Json& document) const;
  // How many levels below the top the place lies.
  std::size_t depth() const { return steps_.size(); }
  Json::json_pointer ToPointer() const;

 private:
  std::vector<std::variant<std::string, std::size_t>> steps_;
};

}  // namespace storyshell
