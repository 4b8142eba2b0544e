#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <string>

#include "platform/text/text.h"

// The game server's error codes, for stories that want to put one into words. The shell itself reports the reply's own
// "errorMessage".
namespace storyshell {

struct ErrorCode {
  static const std::map<std::int32_t, std::string> Messages;
};

struct ErrorResult {
  std::int32_t Code = 0;
  NullableText ApiName;
  NullableText ErrorMessage;  // null for a code that the table lacks
  std::any Data;              // whatever the caller attaches; a JsonRef or a pointer shares its object
  std::any Config;
};

struct ErrorFunctions {
  static ErrorResult ErrorFn(std::int32_t code, NullableText api, std::any data, std::any config);
};

struct NoticeType {
  static constexpr std::int32_t GLOBAL = 1;
  static constexpr std::int32_t ROLE = 2;
};

}  // namespace storyshell
