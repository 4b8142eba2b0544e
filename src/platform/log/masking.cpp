#include "platform/log/masking.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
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

// The length of the array indices, as in "[0][12]", that `text` begins with.
std::size_t IndicesAt(std::string_view text) {
  std::size_t length = 0;
  while (text.substr(length).starts_with('[')) {
    const std::size_t close = text.find_first_not_of("0123456789", length + 1);
    if (close == length + 1 || close == std::string_view::npos || text[close] != ']') break;
    length = close + 1;
  }
  return length;
}

// The length of the rest of a path, as in "[0].alice[2].name", that `text` begins with: what lies under a name.
std::size_t PathTailAt(std::string_view text) {
  std::size_t length = 0;
  while (true) {
    if (const std::size_t indices = IndicesAt(text.substr(length)); indices > 0) {
      length += indices;
    } else if (text.substr(length).starts_with('.') && length + 1 < text.size() && IsInName(text[length + 1])) {
      length =
          static_cast<std::size_t>(std::find_if_not(text.begin() + length + 1, text.end(), IsInName) - text.begin());
    } else {
      return length;
    }
  }
}

// A line as it reads with some levels of its escapes decoded.
class Reading {
 public:
  explicit Reading(std::string line) : text_(std::move(line)) {}

  std::string_view text() const { return text_; }
  // Where in the line the byte at `index` of the text, or the text's end, comes from.
  std::size_t Origin(std::size_t index) const { return origins_.empty() ? index : origins_[index]; }
  bool WasEscaped(std::size_t index) const { return Origin(index + 1) - Origin(index) > 1; }

  // One more level. JSON's comes first, and by itself: a URL that it holds has escapes of its own. Returns whether
  // there was any escape.
  bool Decode() { return Decode("\\u00") || Decode("%"); }

  // Every level at once: each escape, also one that decoding another forms, is decoded, from left to right. Linear,
  // since every decoding shortens the text. Returns whether there was any escape.
  bool DecodeAll() {
    std::string decoded;
    std::vector<std::size_t> origins;
    const auto decode_end = [&] {
      for (const std::string_view mark : {"\\u00", "%"}) {
        const std::size_t size = mark.size() + 2;
        const std::string_view end = std::string_view(decoded).substr(decoded.size() - std::min(size, decoded.size()));
        const std::optional<char> byte = Unescaped(end, mark);
        if (!byte) continue;
        decoded.resize(decoded.size() - size);
        origins.resize(decoded.size() + 1);  // the byte comes from where its escape began
        decoded += *byte;
        return true;
      }
      return false;
    };
    for (std::size_t i = 0; i < text_.size(); ++i) {
      decoded += text_[i];
      origins.push_back(Origin(i));
      while (decode_end()) {
      }
    }
    if (decoded.size() == text_.size()) return false;
    origins.push_back(Origin(text_.size()));
    text_ = std::move(decoded);
    origins_ = std::move(origins);
    return true;
  }

 private:
  // The byte for which `escape` stands, if it is `mark` and two hexadecimal digits.
  static std::optional<char> Unescaped(std::string_view escape, std::string_view mark) {
    unsigned char value = 0;
    if (escape.size() != mark.size() + 2 || !escape.starts_with(mark) ||
        std::from_chars(escape.end() - 2, escape.end(), value, 16).ptr != escape.end()) {
      return std::nullopt;
    }
    return static_cast<char>(value);
  }

  bool Decode(std::string_view mark) {
    if (text_.find(mark) == std::string::npos) return false;
    std::string decoded;
    std::vector<std::size_t> origins;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const std::optional<char> byte = Unescaped(text().substr(i, mark.size() + 2), mark);
      origins.push_back(Origin(i));
      decoded += byte.value_or(text_[i]);
      if (byte) i += mark.size() + 1;
    }
    if (decoded.size() == text_.size()) return false;
    origins.push_back(Origin(text_.size()));
    text_ = std::move(decoded);
    origins_ = std::move(origins);
    return true;
  }

  std::string text_;
  std::vector<std::size_t> origins_;  // empty until something is decoded
};

// Goes through a reading from left to right, and marks the bytes of the line that are the value behind a secret name.
class NamedSecretFinder {
 public:
  NamedSecretFinder(const Reading& reading, std::vector<bool>& is_secret) : reading_(reading), is_secret_(is_secret) {}

  void Run() && {
    Scan();
    if (edits_a_secret_) Scan();
  }

 private:
  void Scan() {
    for (rest_ = reading_.text(); !rest_.empty();) {
      const auto skipped = static_cast<std::size_t>(std::ranges::find_if(rest_, IsLetter) - rest_.begin());
      if (rest_.substr(0, skipped).find('"') != std::string_view::npos) in_edited_path_ = false;
      Skip(skipped);
      const std::string_view word(rest_.begin(), std::ranges::find_if_not(rest_, IsLetter));
      Skip(word.size());
      if (word == "key" || word == "bizContentKey") {
        in_edited_path_ = AcceptTextValue();
      } else if (IsSecretName(word) || (edits_a_secret_ && word == "bizContentValue")) {
        Skip(PathTailAt(rest_));
        MarkValue();
      }
    }
  }

  // `rest_` follows a secret name and the rest of any path under it.
  void MarkValue() {
    if (Accept("=")) return MarkInUrl();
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
  // of the value.
  void MarkInUrl() {
    const auto ends_value = [this](std::size_t at) {
      // A launch URL is read with every "/#" removed, so that one joins the two halves of a value.
      if (rest_[at] == '#' && at > 0 && rest_[at - 1] == '/') return false;
      const bool ends_url = std::string_view("#\" \n").find(rest_[at]) != std::string_view::npos;
      return ends_url ? !reading_.WasEscaped(position() + at)
                      : rest_[at] == '&' || rest_.substr(at).starts_with("\\u0026");
    };
    std::size_t size = 0;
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

struct RememberedSecrets {
  std::mutex mutex;
  std::deque<std::string> oldest_first;
};

RememberedSecrets& Remembered() {
  static RememberedSecrets secrets;
  return secrets;
}

// The secrets given to RememberSecret, as they stand in a line: also with "/" escaped, as some JSON writers do.
std::vector<std::string> RememberedForms() {
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  std::vector<std::string> forms(secrets.oldest_first.begin(), secrets.oldest_first.end());
  for (const std::string& secret : secrets.oldest_first) {
    if (secret.find('/') != std::string::npos) forms.push_back(ReplaceAll(secret, "/", "\\/"));
  }
  return forms;
}

// Marks each place of a remembered secret in the reading. The search is linear, whatever the secret.
void MarkRemembered(const Reading& reading, const std::vector<std::string>& forms, std::vector<bool>& is_secret) {
  const std::string_view text = reading.text();
  for (const std::string& form : forms) {
    for (std::size_t at = 0; at + form.size() <= text.size();) {
      const void* found = memmem(text.data() + at, text.size() - at, form.data(), form.size());
      if (found == nullptr) break;
      const auto place = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      for (std::size_t i = reading.Origin(place); i < reading.Origin(place + form.size()); ++i) is_secret[i] = true;
      at = place + form.size();
    }
  }
}

// Masks whatever is a secret in any reading, so that no way of escaping a line needs a rule of its own.
std::string MaskNamedSecrets(const std::string& line) {
  std::vector<bool> is_secret(line.size());
  Reading reading(line);
  const std::vector<std::string> remembered = RememberedForms();
  const auto find = [&] {
    NamedSecretFinder(reading, is_secret).Run();
    MarkRemembered(reading, remembered, is_secret);
  };
  find();
  int decodings = 0;
  while (decodings < kMostDecodings && reading.Decode()) {
    ++decodings;
    find();
  }
  if (decodings == kMostDecodings && reading.DecodeAll()) find();

  std::string masked;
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
  constexpr std::string_view kOtherNames[] = {"skey",  "accesskeyid", "accesskeysecret", "aeskey",
                                              "aesiv", "channelkey",  "encrykey",        "encryptkey"};
  return std::ranges::any_of(Split(name, '.'), [&](std::string_view part) {
    const std::size_t index = std::min(part.find('['), part.size());
    if (IndicesAt(part.substr(index)) == part.size() - index) part = part.substr(0, index);
    const std::string lower = ToLowerAscii(part);
    return lower.ends_with("token") || lower.ends_with("tokens") || std::ranges::count(kOtherNames, lower) > 0;
  });
}

std::string MaskIfSecret(std::string_view name, std::string text) {
  return IsSecretName(name) ? Mask(text) : std::move(text);
}

std::string MaskSecrets(std::string line) { return MaskNamedSecrets(line); }

void RememberSecret(std::string_view secret) {
  if (secret.size() < kShortestRememberedSecret) return;
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  std::erase(secrets.oldest_first, secret);
  secrets.oldest_first.emplace_back(secret);
  if (secrets.oldest_first.size() > kMostRememberedSecrets) secrets.oldest_first.pop_front();
}

}  // namespace storyshell
