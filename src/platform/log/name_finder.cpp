#include "platform/log/name_finder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/masking.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// In a number, true, false or null.
bool IsInBareScalar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

bool IsInName(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }
bool MayBeginName(char c) { return IsInName(c) || c == '"' || c == '\\' || c == '['; }
// In a name at a line's start, before ": ".
bool IsInListedName(char c) { return IsInName(c) || std::string_view(" +/#%.[]").find(c) != std::string_view::npos; }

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
      if (MarkUnderWholeName()) continue;
      if (!IsInName(rest_[0])) {
        SkipToName();
        continue;
      }
      const std::size_t start = position();
      const std::string_view name = rest_.substr(0, NameAt(rest_));
      Skip(name.size());
      if (name == "key" || name == "bizContentKey") {
        if (const std::optional<std::string> quote = AcceptTextValue()) NoteEditedPath(*quote);
      } else if (IsSecretName(name) || (edits_a_secret_ && name == "bizContentValue")) {
        MarkValue(start);
      }
    }
  }

  // Past what is no name, to where one may begin: a word, a quote, a "[" or a line. A run of backslashes is passed
  // whole, with the quote that it escapes, to stay linear in the line's length.
  void SkipToName() {
    if (rest_.starts_with('\\')) {
      const std::size_t run = rest_.find_first_not_of('\\');
      return Skip(run < rest_.size() && rest_[run] == '"' ? run + 1 : run);
    }
    std::size_t count = 1;
    while (count < rest_.size() && rest_[count - 1] != '\n' && !MayBeginName(rest_[count])) ++count;
    Skip(count);
  }

  // A name that holds what ends a word, as "pass word", "Pass+Word" or "to/#ken" do, read whole where what stands
  // around it shows where it ends: between the quotes of a JSON member's name, between "[" and "] => ", or from the
  // start of a line, or of its indentation, to ": " where at most one blank stands between. Names that are read whole
  // word by word are left to that. Returns whether `rest_` began with a secret one, whose value is then marked.
  bool MarkUnderWholeName() {
    const std::size_t start = position();
    std::size_t first = 0;  // of the name in `rest_`
    std::size_t end = 0;    // of the name in `rest_`
    const bool line_start = start == 0 || reading_.text()[start - 1] == '\n';
    if (!line_start && rest_[0] != '[' && rest_[0] != '"' && rest_[0] != '\\') return false;
    if (line_start) {
      const std::string_view indented = rest_.substr(std::min(rest_.find_first_not_of(" \t"), rest_.size()));
      first = rest_.size() - indented.size();
      end = first + static_cast<std::size_t>(std::ranges::find_if_not(indented, IsInListedName) - indented.begin());
    }
    // A listing's name is a word or two, as "pass word" is; a sentence before a colon is none.
    const bool listed = line_start && rest_.substr(end).starts_with(": ") &&
                        std::ranges::count(rest_.substr(first, end - first), ' ') <= 1;
    if (!listed && rest_.starts_with('[')) {
      end = rest_.find_first_of("[]\n\"", 1);
      if (!rest_.substr(std::min(end, rest_.size())).starts_with("] => ")) return false;
      first = 1;
    } else if (!listed) {
      const std::string quote = QuoteAt();
      if (!rest_.starts_with(quote)) return false;
      first = quote.size();
      end = rest_.find_first_of("\"\n", first);
      if (end == std::string_view::npos || rest_[end] != '"') return false;
      // The closing quote, of the same level as the opening one, is followed by a ":".
      const std::size_t backslashes = end - rest_.find_last_not_of('\\', end - 1) - 1;
      if (backslashes % (2 * quote.size()) != quote.size() - 1) return false;
      const std::string_view at_name = rest_;
      Skip(end + 1);
      SkipSpace();
      const bool is_member = rest_.starts_with(':');
      rest_ = at_name;
      if (!is_member) return false;
      end -= quote.size() - 1;
    }
    const std::string_view name = rest_.substr(first, end - first);
    if (NameAt(name) == name.size() || !IsSecretName(name)) return false;
    Skip(end);
    MarkValue(start);
    return true;
  }

  // `rest_` begins the text of an edit's path, whose new value is a secret if the path names one.
  void NoteEditedPath(std::string_view quote) {
    const std::size_t length = TextLength(quote);
    edits_a_secret_ = edits_a_secret_ || IsSecretName(rest_.substr(0, length));
    Skip(length + quote.size());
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

  // The user part of every URL's authority: "user:password@host" anywhere, "user@host" only after the "//" that opens
  // an authority, since "Textures/background@2x.png" is how games name an asset's sizes. It may hold any of RFC 3986's
  // sub-delimiters, and a password may hold an "@" of its own: the last one ends the user part. Elsewhere the run may
  // be a query: as a launch URL's query is read, a user part there begins after the piece's last "&" and, when a key
  // comes before it, after the key's "=".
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
        if (!OpensAuthority(static_cast<std::size_t>(start - text.begin()))) {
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

  // Whether `start` follows a "//", also written "\/\/" as JSON may, that opens an authority: after a scheme's ":" or
  // where no path goes on, unlike the "//" in "ui//icon@2x.png" or in "file:///".
  bool OpensAuthority(std::size_t start) const {
    const auto in_path = [](char c) {
      return IsInName(c) || static_cast<unsigned char>(c) >= 0x80 ||
             std::string_view(".~%/\\").find(c) != std::string_view::npos;
    };
    const std::string_view before = reading_.text().substr(0, start);
    for (const std::string_view slashes : {"//", "\\/\\/"}) {
      if (!before.ends_with(slashes)) continue;
      const std::string_view lead = before.substr(0, before.size() - slashes.size());
      return lead.empty() || lead.back() == ':' || !in_path(lead.back());
    }
    return false;
  }

  // `rest_` follows a secret name, which begins at `name_start`, and the rest of any path under it.
  void MarkValue(std::size_t name_start) {
    if (Accept("] => ")) return MarkNext(rest_.find('\n'));
    if (rest_.starts_with(": ") && StartsLine(name_start)) {
      Skip(2);
      // A list or an object goes on over the lines that follow.
      if (rest_.starts_with('[') || rest_.starts_with('{')) MarkJson("\"");
      return MarkNext(rest_.find('\n'));
    }

    const std::string quote = QuoteAt();
    if (!Accept(quote)) return;
    SkipSpace();
    if (Accept(":")) MarkJson(quote);
  }

  // JSON held as text has its quotes escaped: by 1 backslash at the first level, by 3 at the second, and so on.
  std::string QuoteAt() const { return std::string(std::min(rest_.find_first_not_of('\\'), rest_.size()), '\\') + '"'; }

  // After a name: the quote of a text value that follows, which is then skipped to.
  std::optional<std::string> AcceptTextValue() {
    const std::string_view name_end = rest_;
    if (Accept(QuoteAt())) {
      SkipSpace();
      if (Accept(":")) {
        SkipSpace();
        if (std::string quote = QuoteAt(); Accept(quote)) return quote;
      }
    }
    rest_ = name_end;
    return std::nullopt;
  }

  // Whether a name that begins at `at` begins its line, as far as a reader can tell: only its indentation stands before
  // it, or no blank or quote. Searched backwards, and only before a blank that will stop the next search, to stay
  // linear in the line's length.
  bool StartsLine(std::size_t at) const {
    const std::string_view text = reading_.text();
    if (at == 0) return true;
    const bool indented = text[at - 1] == ' ' || text[at - 1] == '\t';
    const std::size_t before = indented ? text.find_last_not_of(" \t", at - 1) : text.find_last_of(" \"\n", at - 1);
    return before == std::string_view::npos || text[before] == '\n';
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
    MarkNext(TextLength(quote));
    Skip(quote.size());
  }

  // The length of the text that `rest_` begins with, up to the closing `quote`, or to the end if there is none. A
  // backslash of the text itself stands as 2 * quote.size() of them, so the count tells a closing quote from one inside
  // the text.
  std::size_t TextLength(std::string_view quote) const {
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      if (rest_[i] == '"' && backslashes % (2 * quote.size()) == quote.size() - 1) return i + 1 - quote.size();
      backslashes = rest_[i] == '\\' ? backslashes + 1 : 0;
    }
    return rest_.size();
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
};

}  // namespace

void MarkNamedSecrets(const Reading& reading, std::vector<bool>& is_secret) {
  NamedSecretFinder(reading, is_secret).Run();
}

bool IsSecretName(std::string_view name) {
  // As a launch URL's keys are read: every "/#" dropped and every escape decoded. A backslash that is left escapes a
  // character of JSON held as text.
  std::string read(name);
  if (read.find_first_of("/%\\") != std::string::npos) {
    read = ReplaceAll(read, "/#", "");
    Reading reading(read);
    if (reading.DecodeAll()) read = reading.text();
    std::erase(read, '\\');
  }
  // Each part of a path counts, also in brackets: all that lies under a secret is secret.
  for (std::size_t start = 0; start <= read.size();) {
    const std::size_t end = std::min(read.find_first_of(".[]", start), read.size());
    if (IsSecretWord(std::string_view(read).substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace storyshell
