#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace storyshell {

struct CommonUtils {
  // `input` without its markup tags (from "<" to the next ">" on the same line), as one piece per UTF-16 code unit: a
  // character outside the basic plane gives two. Null for a null input.
  static std::optional<std::vector<std::u16string>> Pattern(const NullableText& input);

  // From the last "." on. Throws std::out_of_range for a name without one.
  static std::string GetFileExtension(std::string_view fileName);

  // The engine's local time, as in "2024-03-05 09:07".
  static std::string DateConvert_YMDHM();
};

}  // namespace storyshell
