#include "platform/log/masking.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kVisibleCharacters = 4;
constexpr std::size_t kShortestRememberedSecret = 8;
constexpr std::size_t kMostRememberedSecrets = 64;

// Enough for a URL in a URL in a URL in JSON. Without a limit, "%252525..." would take quadratic time.
constexpr int kMostDecodings = 4;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

 private:
  // An escape is `mark` and two hexadecimal digits.
  bool Decode(std::string_view mark) {
    if (text_.find(mark) == std::string::npos) return false;
    std::string decoded;
    std::vector<std::size_t> origins;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const std::string_view escape = text().substr(i, mark.size() + 2);
      auto byte = static_cast<unsigned char>(text_[i]);
      origins.push_back(Origin(i));
      if (unsigned char value = 0; escape.size() == mark.size() + 2 && escape.starts_with(mark) &&
                                   std::from_chars(escape.end() - 2, escape.end(), value, 16).ptr == escape.end()) {
        byte = value;
        i += escape.size() - 1;
      }
      decoded += static_cast<char>(byte);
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
      Skip(std::ranges::find_if(rest_, IsLetter) - rest_.begin());
      const std::string_view word(rest_.begin(), std::ranges::find_if_not(rest_, IsLetter));
      Skip(word.size());
      if (IsSecretName(word) || (edits_a_secret_ && word == "bizContentValue")) MarkValue();
    }
  }

  void MarkValue() {
    if (Accept("=")) return MarkInUrl();
    // Searched backwards, and only before a blank that will stop the next search, to stay linear in the line's length.
    const bool name_starts_line =
        rest_.starts_with(": ") && reading_.text().find_last_of(" \"", position()) == std::string_view::npos;
    if (Accept("] => ") || (name_starts_line && Accept(": "))) return MarkNext(rest_.find('\n'));

    // JSON held as text has its quotes escaped: by 1 backslash at the first level, by 3 at the second, and so on.
    const std::string quote = std::string(std::min(rest_.find_first_not_of('\\'), rest_.size()), '\\') + '"';
    if (!Accept(quote)) return;
    SkipSpace();
    if (!Accept(":")) {
      edits_a_secret_ = true;
      return;
    }
    SkipSpace();
    const bool list = Accept("[");
    do {
      SkipSpace();
      MarkScalar(quote);
      SkipSpace();
    } while (list && Accept(","));
  }

  // The URL may itself stand in a JSON text, with "/" or "&" escaped. What ends a URL, but was escaped, may be a part
  // of the value.
  void MarkInUrl() {
    const auto ends_value = [this](std::size_t at) {
      const bool ends_url = std::string_view("#\" \n").find(rest_[at]) != std::string_view::npos;
      return ends_url ? !reading_.WasEscaped(position() + at)
                      : rest_[at] == '&' || rest_.substr(at).starts_with("\\u0026");
    };
    std::size_t size = 0;
    while (size < rest_.size() && !ends_value(size)) ++size;
    MarkNext(rest_.substr(0, size).find_last_not_of('\\') + 1);
  }

  void MarkScalar(std::string_view quote) {
    if (!Accept(quote)) return MarkNext(rest_.find_first_not_of("-0123456789"));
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
  // A secret name stands as a value: it ends the path of an edit, whose new value is then the secret.
  bool edits_a_secret_ = false;
};

// Masks whatever is a secret in any reading, so that no way of escaping a line needs a rule of its own.
std::string MaskNamedSecrets(const std::string& line) {
  std::vector<bool> is_secret(line.size());
  Reading reading(line);
  int decodings = 0;
  do {
    NamedSecretFinder(reading, is_secret).Run();
  } while (decodings++ < kMostDecodings && reading.Decode());

  std::string masked;
  for (std::size_t first = 0, end = 0; first < line.size(); first = end) {
    while (end < line.size() && is_secret[end] == is_secret[first]) ++end;
    const std::string_view run = std::string_view(line).substr(first, end - first);
    masked += is_secret[first] ? Mask(run) : run;
  }
  return masked;
}

struct RememberedSecrets {
  std::mutex mutex;
  std::deque<std::string> oldest_first;
};

RememberedSecrets& Remembered() {
  static RememberedSecrets secrets;
  return secrets;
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
  const std::string lower = ToLowerAscii(name.substr(name.rfind('.') + 1));
  return lower.ends_with("token") || lower.ends_with("tokens") || std::ranges::count(kOtherNames, lower) > 0;
}

std::string MaskSecrets(std::string line) {
  line = MaskNamedSecrets(line);
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  for (const std::string& secret : secrets.oldest_first) {
    if (line.find(secret) != std::string::npos) line = ReplaceAll(line, secret, Mask(secret));
  }
  return line;
}

void RememberSecret(std::string_view secret) {
  if (secret.size() < kShortestRememberedSecret) return;
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  std::erase(secrets.oldest_first, secret);
  secrets.oldest_first.emplace_back(secret);
  if (secrets.oldest_first.size() > kMostRememberedSecrets) secrets.oldest_first.pop_front();
}

}  // namespace storyshell
