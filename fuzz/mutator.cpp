// Changing bytes nearly always breaks a JSON text, and then only the parser is tried. So most mutations change one
// value of one field instead, also inside JSON that is held as text.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fuzz/harness.h"

// Provided by libFuzzer: changes the bytes in place and returns the new size, which is at most
// max_size.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace storyshell::fuzz {
namespace {

class Mutator {
 public:
  // All choices come from the seed, so a mutation can be repeated exactly.
  explicit Mutator(unsigned seed) : random_(seed) {}

  bool OneIn(std::size_t count) { return Below(count) == 0; }

  std::string Input(std::string_view input) {
    std::vector<std::string_view> fields = Split(input, kFieldSeparator);
    std::string_view& field = fields[Below(fields.size())];
    const std::string changed = Text(std::string(field));
    // The field now views `changed`, which must therefore live until the join has copied it.
    field = changed;
    return fmt::to_string(fmt::join(fields, std::string(1, kFieldSeparator)));
  }

 private:
  // The count must not be zero.
  std::size_t Below(std::size_t count) { return random_() % count; }

  // Objects and arrays are changed as JSON; everything else, including a bare number, is changed
  // as bytes. Value calls this for strings, so JSON held inside a string is changed by its
  // structure too.
  std::string Text(std::string text) {
    if (Json json; Completes<JsonError>([&] { json = ParseJson(text); }) && json.is_structured()) {
      Value(json);
      return ToCompact(json);
    }
    constexpr std::size_t kRoomToGrow = 32;
    Bytes bytes = ToBytes(text);
    // The mutator may lengthen the text, so a text of 5 bytes gets a buffer of 37. The next resize
    // cuts it to the size returned.
    bytes.resize(text.size() + kRoomToGrow);
    bytes.resize(LLVMFuzzerMutate(bytes.data(), text.size(), bytes.size()));
    return std::string(AsText(bytes));
  }

  void Value(Json& value) {
    static const Json edge_values = ParseJson(R"([null, true, 0, 1, -1, 0.5, 1e300, 2147483648, 9223372036854775807,
        -9223372036854775808, 18446744073709551615, "", " ", "1", "true", "null", "{}", "[]", {}, [], [null], [{}]])");

    // Two strings in three are changed as text; the rest fall through to the replacements below.
    if (value.is_string() && !OneIn(3)) {
      value = Text(value.get<std::string>());
    } else if (value.is_structured() && !value.empty() && !OneIn(6)) {
      Child(value, std::next(value.begin(), std::ptrdiff_t(Below(value.size()))));
    } else if (OneIn(4)) {
      value = ToCompact(value);
    } else if (OneIn(8)) {
      // Half the time this adds one level, otherwise from kMaxJsonDepth - 7 to kMaxJsonDepth
      // levels, to try nesting close to the limit.
      for (std::size_t levels = OneIn(2) ? 1 : kMaxJsonDepth - Below(8); levels > 0; --levels) {
        value = Json::array({std::move(value)});
      }
    } else {
      value = edge_values[Below(edge_values.size())];
    }
  }

  void Child(Json& parent, const Json::iterator& child) {
    // Four times in five the change goes deeper; otherwise the child is removed or duplicated.
    if (!OneIn(5)) return Value(*child);
    if (OneIn(2)) {
      parent.erase(child);
    } else if (parent.is_array()) {
      // The child is copied before the array grows, since growing may invalidate the iterator.
      parent.push_back(Json(*child));
    } else {
      // The right side of an assignment is evaluated first, so the copy exists before a key is
      // inserted.
      parent[Text(child.key())] = Json(*child);
    }
  }

  std::minstd_rand random_;
};

}  // namespace
}  // namespace storyshell::fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
  storyshell::fuzz::Mutator mutator(seed);
  // One call in four changes raw bytes, which can also add or remove separators.
  if (mutator.OneIn(4)) return LLVMFuzzerMutate(data, size, max_size);
  // The result may outgrow the buffer and is cut to max_size. It is a string of its own, so
  // copying it over `data` is no overlap.
  const std::string input = mutator.Input(storyshell::AsText({data, size})).substr(0, max_size);
  std::ranges::copy(input, data);
  return input.size();
}
