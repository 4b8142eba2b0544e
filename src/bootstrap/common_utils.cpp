/*
 * Small helpers that strip markup from text, take a file name's extension and format the engine's
 * local time.
 */
#include "bootstrap/common_utils.h"

#include <stdexcept>

#include <fmt/chrono.h>

#include "platform/engine.h"

namespace storyshell {
namespace {

std::string WithoutTags(std::string_view text) {
  std::string plain;
  while (true) {
    const std::size_t open = text.find('<');
    // Without a "<", `open` is npos, so this search fails too and the rest is appended unchanged.
    const std::size_t close = text.find_first_of(">\n", open);
    if (close == std::string_view::npos) return plain.append(text);
    // A line break ends the search for ">" and keeps the text: "a<b>c" gives "ac", but "a<b\nc"
    // stays whole.
    plain += text.substr(0, text[close] == '>' ? open : close + 1);
    text.remove_prefix(close + 1);
  }
}

}  // namespace

std::optional<std::vector<std::u16string>> CommonUtils::Pattern(const NullableText& input) {
  if (!input) return std::nullopt;
  std::vector<std::u16string> pieces;
  for (const char16_t unit : ToUtf16(WithoutTags(*input))) pieces.emplace_back(1, unit);
  return pieces;
}

std::string CommonUtils::GetFileExtension(std::string_view fileName) {
  // The last dot counts: "a.tar.gz" gives ".gz", and "name." gives ".".
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) throw std::out_of_range("the file name has no extension");
  return std::string(fileName.substr(dot));
}

std::string CommonUtils::DateConvert_YMDHM() {
  const auto local = std::chrono::floor<std::chrono::seconds>(Engine::Current().time().Local());
  // The count is already local time, so gmtime splits it into fields without shifting the zone
  // again.
  return fmt::format("{:%Y-%m-%d %H:%M}", fmt::gmtime(local.time_since_epoch().count()));
}

}  // namespace storyshell
