#include "platform/log/masking.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kVisibleCharacters = 4;
constexpr std::size_t kShortestRememberedSecret = 8;
constexpr std::size_t kMostRememberedSecrets = 64;
constexpr std::string_view kQueryValueEnds = "&#\"\\ \n";

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Copies a line from left to right, masking the value behind each secret name.
class NamedSecretMasker {
 public:
  explicit NamedSecretMasker(std::string_view line) : rest_(line) { out_.reserve(line.size()); }

  std::string Run() && {
    const std::string_view line = rest_;
    Scan();
    if (edits_a_secret_) {
      rest_ = line;
      out_.clear();
      Scan();
    }
    return std::move(out_);
  }

 private:
  void Scan() {
    while (!rest_.empty()) {
      Copy(std::ranges::find_if(rest_, IsLetter) - rest_.begin());
      // The last digit of an escape, as in "%3FsKey", is no part of the word behind it.
      if (out_.ends_with("%3") && (rest_.starts_with('F') || rest_.starts_with('f'))) Copy(1);
      const std::string_view word(rest_.begin(), std::ranges::find_if_not(rest_, IsLetter));
      Copy(word.size());
      if (IsSecretName(word) || (edits_a_secret_ && word == "bizContentValue")) MaskValue();
    }
  }

  void MaskValue() {
    // Some JSON writers escape the "=" of a URL.
    if (Accept("=") || Accept("\\u003d") || Accept("\\u003D")) return MaskUntil(kQueryValueEnds);
    if (Accept("%3D") || Accept("%3d")) return MaskNext(EscapedQueryValueLength());
    if (Accept("] => ") || Accept(": ")) return MaskUntil("\n");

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
      MaskScalar(quote);
      SkipSpace();
    } while (list && Accept(","));
  }

  // Looks no further than the value, or a line of many such values would take quadratic time.
  std::size_t EscapedQueryValueLength() const {
    std::string_view left = rest_;
    while (!left.empty() && !left.starts_with("%26") && kQueryValueEnds.find(left.front()) == std::string_view::npos) {
      left.remove_prefix(1);
    }
    return rest_.size() - left.size();
  }

  void MaskScalar(std::string_view quote) {
    if (!Accept(quote)) return MaskNext(rest_.find_first_not_of("-0123456789"));
    // A backslash of the value itself stands as 2 * quote.size() of them, so the count tells a closing quote from one
    // inside the value.
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      if (rest_[i] == '"' && backslashes % (2 * quote.size()) == quote.size() - 1) {
        MaskNext(i + 1 - quote.size());
        return Copy(quote.size());
      }
      backslashes = rest_[i] == '\\' ? backslashes + 1 : 0;
    }
    MaskNext(rest_.size());
  }

  // White space, be it plain or escaped.
  void SkipSpace() {
    while (true) {
      Copy(rest_.find_first_not_of(" \t\r\n"));
      const std::size_t letter = rest_.find_first_not_of('\\');
      if (letter == 0 || letter >= rest_.size() ||
          std::string_view("nrt").find(rest_[letter]) == std::string_view::npos) {
        return;
      }
      Copy(letter + 1);
    }
  }

  bool Accept(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    Copy(text.size());
    return true;
  }

  std::string_view Take(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  void Copy(std::size_t count) { out_ += Take(count); }
  void MaskNext(std::size_t count) { out_ += Mask(Take(count)); }
  void MaskUntil(std::string_view delimiters) { MaskNext(rest_.find_first_of(delimiters)); }

  std::string_view rest_;
  std::string out_;
  // A secret name stands as a value: it ends the path of an edit, whose new value is then the secret.
  bool edits_a_secret_ = false;
};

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
  const std::string lower = ToLowerAscii(name.substr(name.rfind('.') + 1));
  return lower.ends_with("token") || lower.ends_with("tokens") || lower == "skey" || lower == "accesskeyid" ||
         lower == "accesskeysecret";
}

std::string MaskSecrets(std::string line) {
  line = NamedSecretMasker(line).Run();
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
