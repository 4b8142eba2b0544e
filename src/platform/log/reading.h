#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storyshell {

// Where the bytes of a reading come from: the set of the line's bytes at which they begin, the reading's n-th byte
// coming from the n-th of them. The line's end belongs to the set, standing for the reading's end. A bit for each byte
// of the line and a count for each 64 of them, so about a quarter of the line's size.
class Origins {
 public:
  explicit Origins(std::size_t line_size) : bits_(line_size / kWord + 1) {}

  // In increasing order, the line's end last; then Seal.
  void Add(std::size_t origin) { bits_[origin / kWord] |= std::uint64_t{1} << (origin % kWord); }
  void Seal();

  // Between two samples, whose blocks are near in a dense set, the block is searched for.
  std::size_t operator[](std::size_t index) const {
    const std::size_t sample = index / kSample;
    const auto first = static_cast<std::ptrdiff_t>(samples_[sample] / kWord);
    const auto last =
        static_cast<std::ptrdiff_t>(sample + 1 < samples_.size() ? samples_[sample + 1] / kWord + 1 : counts_.size());
    const auto block = static_cast<std::size_t>(
        std::upper_bound(counts_.begin() + first, counts_.begin() + last, index) - counts_.begin() - 1);
    return block * kWord + Select(bits_[block], index - counts_[block]);
  }

  // The origins of some origins, or of the line's own bytes if none, in order, one at a time, each in constant time.
  class Cursor {
   public:
    explicit Cursor(const Origins* origins) : origins_(origins), word_(origins ? origins->bits_[0] : 0) {}
    std::size_t Next();

   private:
    const Origins* origins_;
    std::size_t block_ = 0;  // without origins, the next byte
    std::uint64_t word_;
  };

 private:
  static constexpr std::size_t kWord = 64;
  static constexpr std::size_t kSample = 64;

  // Where the set bit after `before` others stands in `word`.
  static std::size_t Select(std::uint64_t word, std::size_t before) {
    std::size_t shift = 0;
    for (auto in_byte = static_cast<std::size_t>(std::popcount(word & 0xFF)); before >= in_byte;
         in_byte = static_cast<std::size_t>(std::popcount((word >> shift) & 0xFF))) {
      before -= in_byte;
      shift += 8;
    }
    word >>= shift;
    for (; before > 0; --before) word &= word - 1;
    return shift + static_cast<std::size_t>(std::countr_zero(word));
  }

  std::vector<std::uint64_t> bits_;
  std::vector<std::size_t> counts_;   // of the origins before each word of `bits_`
  std::vector<std::size_t> samples_;  // where every kSample-th origin stands
};

// A line as it reads with some levels of its escapes decoded. Holds the line's text only once it differs from it.
class Reading {
 public:
  explicit Reading(std::string_view line) : line_size_(line.size()), text_(line) {}

  std::string_view text() const { return text_; }
  // Where in the line the byte at `index` of the text, or the text's end, comes from.
  std::size_t Origin(std::size_t index) const { return origins_ ? (*origins_)[index] : index; }
  bool WasEscaped(std::size_t index) const { return Origin(index + 1) - Origin(index) > 1; }

  // One more level. JSON's comes first, and by itself: a URL that it holds has escapes of its own. Returns whether
  // there was any escape.
  bool Decode() { return Decode("\\u00") || Decode("%"); }

  // Every level at once: each escape, also one that decoding another forms, is decoded, from left to right. Linear,
  // since every decoding shortens the text. Returns whether there was any escape.
  bool DecodeAll();

 private:
  bool Decode(std::string_view mark);
  void Replace(std::string decoded, Origins origins);

  std::size_t line_size_;
  std::string owned_text_;
  std::string_view text_;
  std::optional<Origins> origins_;  // none until something is decoded
};

}  // namespace storyshell
