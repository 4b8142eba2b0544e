#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/json/json_ref.h"

namespace storyshell {

// A member that a request must have, and the error for one that is absent or whose text is empty.
struct RequestCheck {
  std::string_view member;
  const char* error;

  bool Passes(const Json& request) const;
};

namespace check {

inline constexpr RequestCheck kToken{"sKey", "Error: getToken returned null or empty."};
inline constexpr RequestCheck kFields{"bizFields", "Error: analyzeStr returned null or empty for bizFields."};
inline constexpr RequestCheck kContent{"bizContent", "Error: analyzeStr returned null or empty for bizContent."};
inline constexpr RequestCheck kContentKey{"bizContentKey",
                                          "Error: analyzeStr returned null or empty for bizContentKey."};
inline constexpr RequestCheck kParamList{"paramList", kFields.error};
inline constexpr RequestCheck kTargets{"targetTokens", "Error: analyzeStr returned null or empty for roleId."};
inline constexpr RequestCheck kNotice{"noticeContent", "Error: analyzeStr returned null or empty for noticeContent."};

}  // namespace check

// Whether the object has that member with a text form that is not empty.
bool HasText(const Json& object, std::string_view member);

// Throws std::invalid_argument with the error of the first check that fails.
void Require(const Json& request, std::initializer_list<RequestCheck> checks);
// The same for a value that is not in the request yet.
void RequireText(std::string_view value, const RequestCheck& check);

// Sets "sKey" to the role token, over whatever the caller put there.
void AddRoleToken(const JsonRef& request);
// AddRoleToken; then requires the token, and then `checks`.
void Authorise(const JsonRef& request, std::initializer_list<RequestCheck> checks = {});

}  // namespace storyshell
