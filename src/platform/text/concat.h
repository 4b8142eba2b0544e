#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "platform/text/text.h"

namespace storyshell {

// Appends the text form of `part`: a boolean as True or False, a null text as nothing, a JSON value (or anything else
// with a ToText of its own) as ToText gives it, and a function as its result.
template <class Part>
void AppendText(std::string& out, const Part& part) {
  if constexpr (std::convertible_to<const Part&, std::string_view>) {
    out += ViewOf(part).value_or("");
  } else if constexpr (std::same_as<Part, NullableText>) {
    if (part) out += *part;
  } else if constexpr (std::same_as<Part, bool>) {
    out += part ? "True" : "False";
  } else if constexpr (std::invocable<const Part&>) {
    AppendText(out, part());
  } else if constexpr (requires { ToText(part); }) {
    out += ToText(part);
  } else {
    out += fmt::format("{}", part);
  }
}

// The text forms of `parts`, joined with nothing between them.
template <class... Parts>
std::string Concat(const Parts&... parts) {
  std::string text;
  (AppendText(text, parts), ...);
  return text;
}

}  // namespace storyshell
