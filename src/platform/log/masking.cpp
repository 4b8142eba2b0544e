#include "platform/log/masking.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kVisibleCharacters = 4;
constexpr std::size_t kShortestRememberedSecret = 8;
constexpr std::size_t kMostRememberedSecrets = 64;

// Readings one level at a time: enough for a URL in a URL in a URL in JSON. Without a limit, "%252525..." would take
// quadratic time. Deeper escapes are read in one more reading, with every escape decoded.
constexpr int kMostDecodings = 4;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// In a number, true, false or null.
bool IsInBareScalar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

bool IsInName(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// A word of a name, as a reader may take it: in any case, and with any blank, "+" (a blank in a URL), "_" or "-".
bool IsSecretWord(std::string_view word) {
  constexpr std::string_view kNames[] = {"skey",     "accesskeyid", "aeskey", "aesiv",     "channelkey",
                                         "encrykey", "encryptkey",  "apikey", "privatekey"};
  constexpr std::string_view kParts[] = {"password", "passwd", "secret", "session"};
  std::string read;
  for (const char c : word) {
    if (std::string_view(" +_-").find(c) == std::string_view::npos)
      read += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  return read.ends_with("token") || read.ends_with("tokens") || std::ranges::count(kNames, read) > 0 ||
         std::ranges::any_of(kParts, [&](std::string_view part) { return read.find(part) != std::string::npos; });
}

// The length of the name that `text` begins with: a member name, a key or a path, as in "api_key", "R.list[0].token"
// or "a[token]". IsSecretName then reads it whole, so that the masker and it cannot disagree.
std::size_t NameAt(std::string_view text) {
  std::size_t length = 0;
  while (true) {
    length = static_cast<std::size_t>(std::find_if_not(text.begin() + length, text.end(), IsInName) - text.begin());
    const std::string_view rest = text.substr(length);
    if (rest.size() > 1 && rest[0] == '.' && IsInName(rest[1])) {
      ++length;
    } else if (rest.starts_with('[')) {
      const auto close =
          static_cast<std::size_t>(std::find_if_not(rest.begin() + 1, rest.end(), IsInName) - rest.begin());
      if (close == rest.size() || rest[close] != ']') return length;
      length += close + 1;
    } else {
      return length;
    }
  }
}

// The byte for which `escape` stands, if it is `mark` and two hexadecimal digits.
std::optional<char> Unescaped(std::string_view escape, std::string_view mark) {
  unsigned char value = 0;
  if (escape.size() != mark.size() + 2 || !escape.starts_with(mark) ||
      std::from_chars(escape.end() - 2, escape.end(), value, 16).ptr != escape.end()) {
    return std::nullopt;
  }
  return static_cast<char>(value);
}

// Where the bytes of a reading come from: the set of the line's bytes at which they begin, the reading's n-th byte
// coming from the n-th of them. The line's end belongs to the set, standing for the reading's end. A bit for each byte
// of the line and a count for each 64 of them, so about a quarter of the line's size.
class Origins {
 public:
  explicit Origins(std::size_t line_size) : bits_(line_size / kWord + 1) {}

  // In increasing order, the line's end last; then Seal.
  void Add(std::size_t origin) { bits_[origin / kWord] |= std::uint64_t{1} << (origin % kWord); }
  void Seal() {
    counts_.reserve(bits_.size());
    std::size_t count = 0;
    for (const std::uint64_t word : bits_) {
      counts_.push_back(count);
      count += static_cast<std::size_t>(std::popcount(word));
    }
    samples_.reserve(count / kSample + 1);
    for (std::size_t block = 0; block < bits_.size(); ++block) {
      const std::size_t end = block + 1 < counts_.size() ? counts_[block + 1] : count;
      for (std::size_t next = samples_.size() * kSample; next < end; next += kSample) {
        samples_.push_back(block * kWord + Select(bits_[block], next - counts_[block]));
      }
    }
  }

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
    std::size_t Next() {
      if (!origins_) return block_++;
      while (word_ == 0) word_ = origins_->bits_[++block_];
      const auto origin = block_ * kWord + static_cast<std::size_t>(std::countr_zero(word_));
      word_ &= word_ - 1;
      return origin;
    }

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
  bool DecodeAll() {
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
      while (decode_end()) {
      }
    }
    if (decoded.size() == text_.size()) return false;

    Origins origins(line_size_);
    Origins::Cursor from(origins_ ? &*origins_ : nullptr);
    std::size_t long_span = 0;
    for (const char span : spans) {
      origins.Add(from.Next());
      const std::size_t skipped = span == 0 ? long_spans[long_span++] : static_cast<unsigned char>(span);
      for (std::size_t i = 1; i < skipped; ++i) from.Next();
    }
    origins.Add(line_size_);
    Replace(std::move(decoded), std::move(origins));
    return true;
  }

 private:
  bool Decode(std::string_view mark) {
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
    if (decoded.size() == text_.size()) return false;
    origins.Add(line_size_);
    Replace(std::move(decoded), std::move(origins));
    return true;
  }

  void Replace(std::string decoded, Origins origins) {
    origins.Seal();
    owned_text_ = std::move(decoded);
    text_ = owned_text_;
    origins_.emplace(std::move(origins));
  }

  std::size_t line_size_;
  std::string owned_text_;
  std::string_view text_;
  std::optional<Origins> origins_;  // none until something is decoded
};

// Goes through a reading from left to right, and marks the bytes of the line that are the value behind a secret name.
class NamedSecretFinder {
 public:
  NamedSecretFinder(const Reading& reading, std::vector<bool>& is_secret) : reading_(reading), is_secret_(is_secret) {}

  void Run() && {
    Scan();
    if (edits_a_secret_) Scan();
    ScanQueries();
    ScanUserParts();
  }

 private:
  void Scan() {
    for (rest_ = reading_.text(); !rest_.empty();) {
      const auto skipped = static_cast<std::size_t>(std::ranges::find_if(rest_, IsInName) - rest_.begin());
      if (rest_.substr(0, skipped).find('"') != std::string_view::npos) in_edited_path_ = false;
      Skip(skipped);
      const std::string_view name = rest_.substr(0, NameAt(rest_));
      Skip(name.size());
      if (name == "key" || name == "bizContentKey") {
        in_edited_path_ = AcceptTextValue();
      } else if (IsSecretName(name) || (edits_a_secret_ && name == "bizContentValue")) {
        MarkValue();
      }
    }
  }

  // The value of every query piece whose key, as a launch URL's keys are read, names a secret. A key ends at its "=",
  // blanks and "+" before it included; it begins where a query piece does, or else at what ends a word, since the line
  // need not be a URL.
  void ScanQueries() {
    const std::string_view text = reading_.text();
    const auto key_before = [&](std::size_t end, std::string_view ends_key) {
      const auto start = std::find_if(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - end), text.rend(),
                                      [&](char c) { return ends_key.find(c) != std::string_view::npos; });
      return text.substr(static_cast<std::size_t>(start.base() - text.begin()),
                         static_cast<std::size_t>(text.begin() + static_cast<std::ptrdiff_t>(end) - start.base()));
    };
    for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
      const std::size_t key_end = text.find_last_not_of(" +", equals - std::min<std::size_t>(equals, 1)) + 1;
      if (key_end == 0 || key_end > equals) continue;
      const std::string_view word = key_before(key_end, "&?=\"' \n\r\t:;,{}()<>|\\");
      if (!IsSecretName(word) && !IsSecretName(key_before(key_end, "&?=\"\n")) &&
          !(edits_a_secret_ && word == "bizContentValue")) {
        continue;
      }
      rest_ = text.substr(equals + 1);
      MarkInUrl();
      // What the value holds is masked already, and reading it again would take quadratic time.
      equals = position() - 1;
    }
  }

  // The user part of every URL's authority: "user:password@host", or "//user@host". It may hold any of RFC 3986's
  // sub-delimiters, and a password may hold an "@" of its own: the last one ends the user part. Not after a "/", the
  // run may be a query: as a launch URL's query is read, a user part there begins after the piece's last "&" and, when
  // a key comes before it, after the key's "=".
  void ScanUserParts() {
    const std::string_view text = reading_.text();
    const auto in_authority = [](char c) {
      return IsInName(c) || static_cast<unsigned char>(c) >= 0x80 ||
             std::string_view(".~%!$&'()*+,;=:@").find(c) != std::string_view::npos;
    };
    for (auto start = text.begin(); start != text.end();) {
      const auto end = std::find_if_not(start, text.end(), in_authority);
      const std::string_view run(start, end);
      const std::size_t at = run.find_last_of('@');
      if (at != std::string_view::npos && at + 1 < run.size()) {
        std::size_t first = 0;
        if (start == text.begin() || start[-1] != '/') {
          first = run.find_last_of('&', at) + 1;
          const std::size_t equals = run.find('=', first);
          if (equals < run.find(':', first)) first = equals + 1;
          first = std::min(run.find_first_not_of("'(", first), at);
          if (run.substr(first, at - first).find(':') == std::string_view::npos) first = at;
        }
        if (first < at) {
          rest_ = text.substr(static_cast<std::size_t>(start - text.begin()) + first);
          MarkNext(at - first);
        }
      }
      start = end == text.end() ? end : end + 1;
    }
  }

  // `rest_` follows a secret name and the rest of any path under it.
  void MarkValue() {
    if (Accept("] => ")) return MarkNext(rest_.find('\n'));
    if (rest_.starts_with(": ") && NameStartsLine()) {
      Skip(2);
      // A list or an object goes on over the lines that follow.
      if (rest_.starts_with('[') || rest_.starts_with('{')) MarkJson("\"");
      return MarkNext(rest_.find('\n'));
    }

    const std::string quote = QuoteAt();
    if (!Accept(quote)) return;
    SkipSpace();
    if (!Accept(":")) {
      edits_a_secret_ = edits_a_secret_ || in_edited_path_;
      return;
    }
    MarkJson(quote);
  }

  // JSON held as text has its quotes escaped: by 1 backslash at the first level, by 3 at the second, and so on.
  std::string QuoteAt() const { return std::string(std::min(rest_.find_first_not_of('\\'), rest_.size()), '\\') + '"'; }

  // After a name: whether a text value follows, which is then skipped to.
  bool AcceptTextValue() {
    const std::string_view name_end = rest_;
    if (Accept(QuoteAt())) {
      SkipSpace();
      if (Accept(":")) {
        SkipSpace();
        if (Accept(QuoteAt())) return true;
      }
    }
    rest_ = name_end;
    return false;
  }

  // Searched backwards, and only before a blank that will stop the next search, to stay linear in the line's length.
  bool NameStartsLine() const {
    const std::size_t before = reading_.text().find_last_of(" \"\n", position());
    return before == std::string_view::npos || reading_.text()[before] == '\n';
  }

  // A JSON value, with every scalar in it at any depth.
  void MarkJson(std::string_view quote) {
    int depth = 0;
    do {
      SkipSpace();
      while (Accept("[") || Accept("{")) {
        ++depth;
        SkipSpace();
      }
      MarkScalar(quote);
      while (depth > 0) {
        SkipSpace();
        if (!Accept("]") && !Accept("}")) break;
        --depth;
      }
    } while (depth > 0 && (Accept(",") || Accept(":")));
  }

  // The URL may itself stand in a JSON text, with "/" or "&" escaped. What ends a URL, but was escaped, may be a part
  // of the value, and so are blanks that the value begins with, as a launch URL's query is read.
  void MarkInUrl() {
    const auto ends_value = [this](std::size_t at) {
      // A launch URL is read with every "/#" removed, so that one joins the two halves of a value.
      if (rest_[at] == '#' && at > 0 && rest_[at - 1] == '/') return false;
      const bool ends_url = std::string_view("#\" \n").find(rest_[at]) != std::string_view::npos;
      return ends_url ? !reading_.WasEscaped(position() + at)
                      : rest_[at] == '&' || rest_.substr(at).starts_with("\\u0026");
    };
    std::size_t size = std::min(rest_.find_first_not_of(' '), rest_.size());
    while (size < rest_.size() && !ends_value(size)) ++size;
    MarkNext(rest_.substr(0, size).find_last_not_of('\\') + 1);
  }

  void MarkScalar(std::string_view quote) {
    if (!Accept(quote)) return MarkNext(std::ranges::find_if_not(rest_, IsInBareScalar) - rest_.begin());
    // A backslash of the value itself stands as 2 * quote.size() of them, so the count tells a closing quote from one
    // inside the value.
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      if (rest_[i] == '"' && backslashes % (2 * quote.size()) == quote.size() - 1) {
        MarkNext(i + 1 - quote.size());
        return Skip(quote.size());
      }
      backslashes = rest_[i] == '\\' ? backslashes + 1 : 0;
    }
    MarkNext(rest_.size());
  }

  // White space, be it plain, escaped with a backslash, or the "+" of a URL.
  void SkipSpace() {
    while (true) {
      Skip(rest_.find_first_not_of(" \t\r\n+"));
      const std::size_t letter = rest_.find_first_not_of('\\');
      if (letter == 0 || letter >= rest_.size() ||
          std::string_view("nrt").find(rest_[letter]) == std::string_view::npos) {
        return;
      }
      Skip(letter + 1);
    }
  }

  bool Accept(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    Skip(text.size());
    return true;
  }

  std::size_t position() const { return reading_.text().size() - rest_.size(); }
  void Skip(std::size_t count) { rest_.remove_prefix(std::min(count, rest_.size())); }
  void MarkNext(std::size_t count) {
    const std::size_t first = reading_.Origin(position());
    Skip(count);
    for (std::size_t i = first; i < reading_.Origin(position()); ++i) is_secret_[i] = true;
  }

  const Reading& reading_;
  std::vector<bool>& is_secret_;
  std::string_view rest_;
  // A secret name stands in the path of an edit, its "key" or "bizContentKey", whose new value is then the secret.
  bool edits_a_secret_ = false;
  bool in_edited_path_ = false;  // within the text of such a path
};

// A remembered secret as it may stand in a line: also with "/" escaped, as some JSON writers do. Built once, when it
// is remembered.
struct RememberedSecret {
  explicit RememberedSecret(std::string_view secret) : forms{std::string(secret)} {
    if (secret.find('/') != std::string_view::npos) forms.push_back(ReplaceAll(secret, "/", "\\/"));
  }
  std::vector<std::string> forms;
};

// The forms of the remembered secrets, with an index of their first bytes: a reading is gone through once, whatever
// the number of secrets, and searched again only for those whose first bytes it holds. Immutable, so that lines are
// searched without a lock while a secret is being remembered.
class RememberedForms {
 public:
  RememberedForms(const std::deque<std::shared_ptr<const RememberedSecret>>& rotating,
                  const std::vector<std::shared_ptr<const RememberedSecret>>& launch)
      : secrets_(rotating.begin(), rotating.end()) {
    secrets_.insert(secrets_.end(), launch.begin(), launch.end());
    for (const auto& secret : secrets_) {
      for (const std::string& form : secret->forms) {
        heads_.emplace_back(HeadAt(form.data()), forms_.size());
        maybe_head_[Slot(heads_.back().first)] = true;
        forms_.push_back(&form);
      }
    }
    std::ranges::sort(heads_);
  }

  // Marks each place of a remembered secret in the reading. Linear, whatever the secrets.
  void Mark(const Reading& reading, std::vector<bool>& is_secret) const {
    const std::string_view text = reading.text();
    if (forms_.empty() || text.size() < kHeadSize) return;
    std::vector<bool> may_stand(forms_.size());
    for (std::size_t at = 0; at + kHeadSize <= text.size(); ++at) {
      const std::uint64_t head = HeadAt(text.data() + at);
      if (!maybe_head_[Slot(head)]) continue;
      for (auto form = std::ranges::lower_bound(heads_, std::pair{head, std::size_t{0}});
           form != heads_.end() && form->first == head; ++form) {
        may_stand[form->second] = true;
      }
    }
    for (std::size_t index = 0; index < forms_.size(); ++index) {
      if (may_stand[index]) MarkEach(reading, *forms_[index], is_secret);
    }
  }

 private:
  static constexpr std::size_t kHeadSize = sizeof(std::uint64_t);
  static_assert(kShortestRememberedSecret >= kHeadSize);
  static constexpr int kSlotBits = 16;

  static std::uint64_t HeadAt(const char* bytes) {
    std::uint64_t head = 0;
    std::memcpy(&head, bytes, kHeadSize);
    return head;
  }
  // Any slot will do: a collision costs a look-up, not a search.
  static std::size_t Slot(std::uint64_t head) { return (head * 0x9E3779B97F4A7C15U) >> (64 - kSlotBits); }

  static void MarkEach(const Reading& reading, const std::string& form, std::vector<bool>& is_secret) {
    const std::string_view text = reading.text();
    for (std::size_t at = 0; at + form.size() <= text.size();) {
      const void* found = memmem(text.data() + at, text.size() - at, form.data(), form.size());
      if (found == nullptr) break;
      const auto place = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      for (std::size_t i = reading.Origin(place); i < reading.Origin(place + form.size()); ++i) is_secret[i] = true;
      at = place + form.size();
    }
  }

  std::vector<std::shared_ptr<const RememberedSecret>> secrets_;  // which own the forms
  std::vector<const std::string*> forms_;
  std::vector<std::pair<std::uint64_t, std::size_t>> heads_;  // the first bytes of each form, and its index
  std::bitset<std::size_t{1} << kSlotBits> maybe_head_;
};

struct RememberedSecrets {
  // Under `mutex`, which `forms` is rebuilt under at each change.
  std::mutex mutex;
  std::deque<std::shared_ptr<const RememberedSecret>> oldest_first;
  std::vector<std::shared_ptr<const RememberedSecret>> launch;  // replaced as a whole, so never crowded out
  std::shared_ptr<const RememberedForms> forms = std::make_shared<RememberedForms>(oldest_first, launch);

  void Rebuild() { forms = std::make_shared<const RememberedForms>(oldest_first, launch); }
};

RememberedSecrets& Remembered() {
  static RememberedSecrets secrets;
  return secrets;
}

std::shared_ptr<const RememberedForms> RememberedNow() {
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  return secrets.forms;
}

// Masks whatever is a secret in any reading, so that no way of escaping a line needs a rule of its own.
// Besides the line, it holds at most two readings at a time, each with its origins, and a bit for each byte.
std::string MaskNamedSecrets(std::string line) {
  std::vector<bool> is_secret(line.size());
  {
    Reading reading(line);
    const std::shared_ptr<const RememberedForms> remembered = RememberedNow();
    const auto find = [&] {
      NamedSecretFinder(reading, is_secret).Run();
      remembered->Mark(reading, is_secret);
    };
    find();
    int decodings = 0;
    while (decodings < kMostDecodings && reading.Decode()) {
      ++decodings;
      find();
    }
    if (decodings == kMostDecodings && reading.DecodeAll()) find();
  }
  if (std::ranges::find(is_secret, true) == is_secret.end()) return line;

  std::string masked;
  masked.reserve(line.size());
  for (std::size_t first = 0, end = 0; first < line.size(); first = end) {
    while (end < line.size() && is_secret[end] == is_secret[first]) ++end;
    const std::string_view run = std::string_view(line).substr(first, end - first);
    masked += is_secret[first] ? Mask(run) : run;
  }
  return masked;
}

}  // namespace

std::string Mask(std::string_view secret) {
  std::string masked;
  for (auto left = static_cast<std::size_t>(std::ranges::count_if(secret, StartsCharacter)); left > kVisibleCharacters;
       --left) {
    masked += '*';
    secret = {std::find_if(secret.begin() + 1, secret.end(), StartsCharacter), secret.end()};
  }
  return masked.append(secret);
}

bool IsSecretName(std::string_view name) {
  // As a launch URL's keys are read: every "/#" dropped and every escape decoded.
  std::string read(name);
  if (read.find_first_of("/%\\") != std::string::npos) {
    read = ReplaceAll(read, "/#", "");
    Reading reading(read);
    if (reading.DecodeAll()) read = reading.text();
  }
  // Each part of a path counts, also in brackets: all that lies under a secret is secret.
  for (std::size_t start = 0; start <= read.size();) {
    const std::size_t end = std::min(read.find_first_of(".[]", start), read.size());
    if (IsSecretWord(std::string_view(read).substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

std::string MaskIfSecret(std::string_view name, std::string text) {
  return IsSecretName(name) ? Mask(text) : std::move(text);
}

std::string MaskSecrets(std::string line) { return MaskNamedSecrets(std::move(line)); }

void RememberSecret(std::string_view secret) {
  if (secret.size() < kShortestRememberedSecret) return;
  auto remembered = std::make_shared<const RememberedSecret>(secret);
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  std::erase_if(secrets.oldest_first, [&](const auto& known) { return known->forms.front() == secret; });
  secrets.oldest_first.push_back(std::move(remembered));
  if (secrets.oldest_first.size() > kMostRememberedSecrets) secrets.oldest_first.pop_front();
  secrets.Rebuild();
}

void RememberLaunchSecrets(const std::vector<std::string>& secrets) {
  std::vector<std::shared_ptr<const RememberedSecret>> launch;
  for (const std::string& secret : secrets) {
    const bool known = std::ranges::any_of(launch, [&](const auto& kept) { return kept->forms.front() == secret; });
    if (secret.size() >= kShortestRememberedSecret && !known && launch.size() < kMostRememberedSecrets) {
      launch.push_back(std::make_shared<const RememberedSecret>(secret));
    }
  }
  RememberedSecrets& remembered = Remembered();
  const std::scoped_lock lock(remembered.mutex);
  remembered.launch = std::move(launch);
  remembered.Rebuild();
}

}  // namespace storyshell
