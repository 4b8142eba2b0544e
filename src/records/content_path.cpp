/*
 * Parses a textual path once into name and index steps, which Select walks through a document and
 * ToPointer appends to a JSON pointer. The type held by a step picks the Step overload, so an
 * index finds only array elements.
 */
#include "records/content_path.h"

#include <charconv>
#include <stdexcept>

#include "platform/text/concat.h"

namespace storyshell {
namespace {

Json* Step(Json& from, const std::string& name) {
  const auto member = from.find(name);
  return member == from.end() ? nullptr : &*member;
}

Json* Step(Json& from, std::size_t index) { return from.is_array() && index < from.size() ? &from[index] : nullptr; }

}  // namespace

ContentPath::ContentPath(std::string_view path) {
  std::string_view rest = path;
  // `rest` stays a suffix of `path`, so the difference in size is the offset: "a..b" lacks its
  // second name with 2 of 4 characters left, which reports offset 2.
  const auto malformed = [&](std::string_view expected) {
    return std::invalid_argument(
        Concat("malformed path '", path, "': expected ", expected, " at offset ", path.size() - rest.size()));
  };
  const auto accept = [&rest](char mark) {
    const bool there = rest.starts_with(mark);
    if (there) rest.remove_prefix(1);
    return there;
  };

  // Runs once even for an empty path, which then fails for want of a name, as does a trailing dot.
  do {
    if (accept('[')) {
      std::size_t index = 0;
      const auto [end, error] = std::from_chars(rest.begin(), rest.end(), index);
      // Also refuses a minus sign and a number too big for std::size_t; `rest` has not moved yet,
      // so the offset points at the number.
      if (error != std::errc()) throw malformed("an index");
      rest = {end, rest.end()};
      if (!accept(']')) throw malformed("']'");
      steps_.emplace_back(index);
    } else {
      if (!steps_.empty() && !accept('.')) throw malformed("'.' or '['");
      const std::string_view name = rest.substr(0, rest.find_first_of(".[]"));
      if (name.empty()) throw malformed("a name");
      rest.remove_prefix(name.size());
      steps_.emplace_back(std::string(name));
    }
  } while (!rest.empty());
}

Json* ContentPath::Select(Json& document) const {
  Json* place = &document;
  for (const auto& step : steps_) {
    place = std::visit([place](const auto& to) { return Step(*place, to); }, step);
    if (!place) break;
  }
  return place;
}

Json::json_pointer ContentPath::ToPointer() const {
  Json::json_pointer pointer;
  for (const auto& step : steps_) std::visit([&pointer](const auto& to) { pointer /= to; }, step);
  return pointer;
}

}  // namespace storyshell
