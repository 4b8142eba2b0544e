/*
 * Decodes the escapes of a line while keeping track of where in the line each decoded byte began.
 * Both decoders build a new text and a new set of origins side by side, then hand them to Replace,
 * which seals the set and makes both current. A Cursor over the earlier origins turns positions in
 * the current text into positions in the line, so that a second decoding still points at the line
 * itself.
 */
#include "platform/log/reading.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

namespace storyshell {
namespace {

// The byte for which `escape` stands, if it is `mark` and two hexadecimal digits.
std::optional<char> Unescaped(std::string_view escape, std::string_view mark) {
  unsigned char value = 0;
  // The size is checked first, so that two bytes back from the end is still within the escape. The
  // parse must reach the end: "%4g" stops at the "g" and is no escape.
  if (escape.size() != mark.size() + 2 || !escape.starts_with(mark) ||
      std::from_chars(escape.end() - 2, escape.end(), value, 16).ptr != escape.end()) {
    return std::nullopt;
  }
  return static_cast<char>(value);
}

}  // namespace

void Origins::Seal() {
  counts_.reserve(bits_.size());
  std::size_t count = 0;
  for (const std::uint64_t word : bits_) {
    counts_.push_back(count);
    count += static_cast<std::size_t>(std::popcount(word));
  }
  samples_.reserve(count / kSample + 1);
  for (std::size_t block = 0; block < bits_.size(); ++block) {
    const std::size_t end = block + 1 < counts_.size() ? counts_[block + 1] : count;
    // With 40 origins in each of two blocks, origin 64 is sampled in the second, after 64 - 40 =
    // 24 others there.
    for (std::size_t next = samples_.size() * kSample; next < end; next += kSample) {
      samples_.push_back(block * kWord + Select(bits_[block], next - counts_[block]));
    }
  }
}

// The search for a set bit has no bound of its own: callers must not ask for more origins than the
// set holds.
std::size_t Origins::Cursor::Next() {
  if (!origins_) return block_++;
  while (word_ == 0) word_ = origins_->bits_[++block_];
  const auto origin = block_ * kWord + static_cast<std::size_t>(std::countr_zero(word_));
  word_ &= word_ - 1;
  return origin;
}

bool Reading::DecodeAll() {
  std::string decoded;
  decoded.reserve(text_.size());
  // How many bytes of the text each decoded byte stands for; 0 for a count too large for a byte, kept in
  // `long_spans`.
  std::string spans;
  spans.reserve(text_.size());
  std::vector<std::size_t> long_spans;
  const auto pop_span = [&] {
    std::size_t span = static_cast<unsigned char>(spans.back());
    spans.pop_back();
    if (span == 0) {
      span = long_spans.back();
      long_spans.pop_back();
    }
    return span;
  };
  const auto push_span = [&](std::size_t span) {
    if (span > UCHAR_MAX) long_spans.push_back(span);
    spans += static_cast<char>(span > UCHAR_MAX ? 0 : span);
  };
  const auto decode_end = [&] {
    for (const std::string_view mark : {"\\u00", "%"}) {
      const std::size_t size = mark.size() + 2;
      const std::string_view end = std::string_view(decoded).substr(decoded.size() - std::min(size, decoded.size()));
      const std::optional<char> byte = Unescaped(end, mark);
      if (!byte) continue;
      decoded.resize(decoded.size() - size);
      std::size_t span = 0;
      for (std::size_t i = 0; i < size; ++i) span += pop_span();
      decoded += *byte;
      push_span(span);
      return true;
    }
    return false;
  };
  for (const char byte : text_) {
    decoded += byte;
    push_span(1);
    // The last byte of "%4%31" takes two rounds: "%31" becomes "1", which completes "%41", and
    // that becomes "A" with a span of 1 + 1 + 3 = 5.
    while (decode_end()) {
    }
  }
  if (decoded.size() == text_.size()) return false;

  Origins origins(line_size_);
  Origins::Cursor from(origins_ ? &*origins_ : nullptr);
  std::size_t long_span = 0;
  // `long_spans` was a stack while decoding, but what is left in it stands in text order, so it is
  // read from the front.
  for (const char span : spans) {
    origins.Add(from.Next());
    const std::size_t skipped = span == 0 ? long_spans[long_span++] : static_cast<unsigned char>(span);
    for (std::size_t i = 1; i < skipped; ++i) from.Next();
  }
  origins.Add(line_size_);
  Replace(std::move(decoded), std::move(origins));
  return true;
}

bool Reading::Decode(std::string_view mark) {
  if (text_.find(mark) == std::string::npos) return false;
  std::string decoded;
  decoded.reserve(text_.size());
  Origins origins(line_size_);
  Origins::Cursor from(origins_ ? &*origins_ : nullptr);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const std::optional<char> byte = Unescaped(text_.substr(i, mark.size() + 2), mark);
    origins.Add(from.Next());
    decoded += byte.value_or(text_[i]);
    if (!byte) continue;
    for (std::size_t skipped = 0; skipped <= mark.size(); ++skipped) from.Next();
    i += mark.size() + 1;
  }
  // The mark may stand without two hexadecimal digits, as in "100%". Returning false then lets the
  // public Decode go on to the next mark.
  if (decoded.size() == text_.size()) return false;
  origins.Add(line_size_);
  Replace(std::move(decoded), std::move(origins));
  return true;
}

void Reading::Replace(std::string decoded, Origins origins) {
  origins.Seal();
  owned_text_ = std::move(decoded);
  text_ = owned_text_;
  origins_.emplace(std::move(origins));
}

}  // namespace storyshell
