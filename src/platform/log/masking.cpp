#include "platform/log/masking.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kVisibleCharacters = 4;
constexpr std::size_t kShortestRememberedSecret = 8;
constexpr std::size_t kMostRememberedSecrets = 64;

// What stands between a name and its value in a URL, and what ends the value: plain, in a URL or a JSON object inside a
// parameter, and one level deeper.
constexpr std::pair<std::string_view, std::string_view> kUrlForms[] = {
    {"=", "&"},           {"%3D", "%26"},     {"%3d", "%26"},     {"%22%3A%22", "%22"},
    {"%22%3a%22", "%22"}, {"%22:%22", "%22"}, {"%253D", "%2526"}, {"%253d", "%2526"},
};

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
      // The last digit of an escaped "?" is no part of the word behind it.
      const bool in_escape = out_.ends_with("%3") || out_.ends_with("%253") || out_.ends_with("\\u003");
      if (in_escape && (rest_.starts_with('F') || rest_.starts_with('f'))) Copy(1);
      const std::string_view word(rest_.begin(), std::ranges::find_if_not(rest_, IsLetter));
      Copy(word.size());
      if (IsSecretName(word) || (edits_a_secret_ && word == "bizContentValue")) MaskValue();
    }
  }

  void MaskValue() {
    for (const auto& [separator, end] : kUrlForms) {
      if (Accept(separator)) return MaskInUrl(end);
    }
    // Searched backwards, and only before a blank that will stop the next search, to stay linear in the line's length.
    const bool name_starts_line = rest_.starts_with(": ") && out_.find_last_of(" \"") == std::string::npos;
    if (Accept("] => ") || (name_starts_line && Accept(": "))) return MaskNext(rest_.find('\n'));

    // JSON held as text has its quotes escaped: by 1 backslash at the first level, by 3 at the second, and so on.
    const std::string backslashes(std::min(rest_.find_first_not_of('\\'), rest_.size()), '\\');
    if (Accept(backslashes + "u003d") || Accept(backslashes + "u003D")) return MaskInUrl("&");
    const std::string quote = backslashes + '"';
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

  // The URL may itself stand in a JSON text, with "/" or "&" escaped.
  void MaskInUrl(std::string_view end) {
    const auto ends_value = [end](std::string_view text) {
      return std::string_view("&#\" \n").find(text.front()) != std::string_view::npos || text.starts_with("\\u0026") ||
             text.starts_with(end);
    };
    std::size_t size = 0;
    while (size < rest_.size() && !ends_value(rest_.substr(size))) ++size;
    MaskNext(rest_.substr(0, size).find_last_not_of('\\') + 1);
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
  constexpr std::string_view kOtherNames[] = {"skey",  "accesskeyid", "accesskeysecret", "aeskey",
                                              "aesiv", "channelkey",  "encrykey",        "encryptkey"};
  const std::string lower = ToLowerAscii(name.substr(name.rfind('.') + 1));
  return lower.ends_with("token") || lower.ends_with("tokens") || std::ranges::count(kOtherNames, lower) > 0;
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
