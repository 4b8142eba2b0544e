#include "platform/crypto/private_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/crypto/base64.h"

namespace storyshell {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kSuffix = "PRIVATE KEY";
constexpr std::size_t kLongestLabel = 64;
constexpr std::size_t kShortestKeyStart = 48;
// The fewest Base64 characters that stand together in an encrypted body that counts: a key's lines have 64.
constexpr std::size_t kShortestKeyLine = 48;
constexpr std::string_view kOpenSshMagic = "openssh-key-v1\0"sv;
// kBegin in UTF-16 of either byte order, without the zero before its first character and after its last.
constexpr std::string_view kWideBegin = "-\0-\0-\0-\0-\0B\0E\0G\0I\0N\0 "sv;
// What a piece is searched with of the pieces before it: a block whose armour line starts in it is searched again
// with the next piece, and one that starts before had at least this much text after it, also in UTF-16.
constexpr std::size_t kKeptBytes = 2 * (kLongestLabel + kLongestPemPrivateKey);
constexpr char kLineEnd = '\n';

bool IsAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsBase64Character(char c) { return IsAsciiAlphanumeric(c) || c == '+' || c == '/' || c == '='; }

// The number that `digits` write in `base`, if they are 1 to 7 digits of it.
std::optional<unsigned> NumberOf(std::string_view digits, unsigned base) {
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  unsigned number = 0;
  for (const char c : digits) {
    const char lower = static_cast<char>(c | 0x20);
    const unsigned digit = c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : base;
    if (digit >= base) return std::nullopt;
    number = number * base + digit;
  }
  return number;
}

// A character of the body, or one that separates its words.
char CharacterOf(unsigned code) { return code < 0x80 ? static_cast<char>(code) : ' '; }

// The text after an armour line, read as a body up to the next armour line ("-----"): its lines' Base64, and whether
// a header says that the key is encrypted. A line's words are its runs of Base64 characters; those without a letter
// or a digit, such as "+" between strings or "//" before a comment, are no part of it. Words before a ":" name a
// header.
class BodyReader {
 public:
  explicit BodyReader(std::string_view text) : text_(text) {
    while (at_ < text_.size() && !text_.substr(at_).starts_with(kDashes)) Take(Next());
    Take(kLineEnd);
  }

  // A patch marks each line that it adds with a "+", which Base64 would take for its own.
  const std::string& base64() const { return marked_ && !unmarked_.empty() ? unmarked_ : base64_; }
  bool encrypted() const { return encrypted_; }
  // The most Base64 characters that stand together: a line of a key's body has 64, a word of prose a few.
  std::size_t longest_word() const { return longest_word_; }

 private:
  // The character that the text at `at_` stands for, read past it: an escape such as "\n" or "\u002b", a character
  // reference such as "&#10;" or a code such as "#10", and a tag such as "<br>" stand for a line end or a character.
  // Any other character stands for itself.
  char Next() {
    const char c = text_[at_++];
    if (c == '\\') return Escaped();
    if (c == '&') return Referenced();
    if (c == '<') return Tag();
    if (c == '#') return Coded();
    return c;
  }

  char Escaped() {
    while (at_ < text_.size() && text_[at_] == '\\') ++at_;  // escaped again, as in JSON held in JSON
    if (at_ == text_.size()) return ' ';
    const char c = text_[at_++];
    if (c == 'n' || c == 'r') return kLineEnd;
    if (c == 'u' || c == 'x') {
      const std::size_t digits = c == 'u' ? 4 : 2;
      if (const auto code = NumberOf(text_.substr(at_, digits), 16); code && at_ + digits <= text_.size()) {
        at_ += digits;
        return CharacterOf(*code);
      }
    }
    return IsAsciiAlphanumeric(c) ? ' ' : c;  // "\t" separates; "\/" is "/"
  }

  char Referenced() {
    const std::string_view rest = text_.substr(at_, 10);
    const auto end = rest.find(';');
    if (end == std::string_view::npos || end == 0) return '&';
    const std::string_view name = rest.substr(0, end);
    std::optional<unsigned> code;
    if (name.starts_with("#x") || name.starts_with("#X")) {
      code = NumberOf(name.substr(2), 16);
    } else if (name.starts_with('#')) {
      code = NumberOf(name.substr(1), 10);
    } else if (std::ranges::all_of(name, IsAsciiAlphanumeric)) {
      code = ' ';  // a named one such as "&gt;", which is no Base64
    }
    if (!code) return '&';
    at_ += end + 1;
    return CharacterOf(*code);
  }

  // A character written by its code, as "#10" in Pascal; "#" before anything else, such as a comment, is itself.
  char Coded() {
    const std::string_view rest = text_.substr(at_, 4);
    const auto digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0 || digits > 3 || (digits < rest.size() && IsAsciiAlphanumeric(rest[digits]))) return '#';
    at_ += digits;
    return CharacterOf(*NumberOf(rest.substr(0, digits), 10));
  }

  char Tag() {
    const auto end = text_.substr(at_, kLongestLabel).find('>');
    if (end == std::string_view::npos) return '<';
    at_ += end + 1;
    return kLineEnd;
  }

  void Take(char c) {
    if (header_) return TakeHeader(c);
    if (IsBase64Character(c)) {
      word_ += c;
      return;
    }
    EndWord();
    if (c == kLineEnd || c == '\r') {
      if (!line_.empty()) {
        marked_ = marked_ && line_.front() == '+';
        if (marked_) unmarked_.append(line_, 1);
      }
      base64_ += line_;
      line_.clear();
    } else if (c == ':') {
      header_.emplace(std::exchange(line_, {}));
    }
  }

  // A header's value runs from its first character that is no blank to the next blank, quote or line end, as in
  // "Proc-Type: 4,ENCRYPTED"; what follows on its line, if anything, is the body, as when a key's line ends became
  // blanks.
  void TakeHeader(char c) {
    const bool blank = c == ' ' || c == '\t' || c == '"' || c == '\'' || c == kLineEnd || c == '\r';
    if (!blank) {
      value_ += c;
    } else if (!value_.empty() || c == kLineEnd || c == '\r') {
      const std::string_view name = std::string_view(*header_).substr(header_->starts_with('+') ? 1 : 0);
      encrypted_ = encrypted_ || (name == "ProcType" && value_.ends_with("ENCRYPTED"));
      header_.reset();
      value_.clear();
    }
  }

  void EndWord() {
    if (std::ranges::any_of(word_, IsAsciiAlphanumeric)) {
      line_ += word_;
      longest_word_ = std::max(longest_word_, word_.size());
    }
    word_.clear();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string word_;
  std::string line_;                   // the words of the line so far
  std::optional<std::string> header_;  // the name of the header whose value is being read
  std::string value_;
  std::string base64_;
  bool marked_ = true;    // each line so far begins with "+"
  std::string unmarked_;  // the lines without it
  std::size_t longest_word_ = 0;
  bool encrypted_ = false;
};

// The bytes of Base64 up to its first padding, or its end.
Bytes DecodedStart(std::string_view base64) {
  std::string data(base64.substr(0, base64.find('=')));
  if (data.size() % 4 == 1) data.pop_back();  // a lone character holds no whole byte
  data.append((4 - data.size() % 4) % 4, '=');
  return DecodeBase64(data);
}

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kSequence = 0x30;

struct Element {
  std::uint8_t tag = 0;
  std::size_t content = 0;  // where its content starts in the DER
  std::size_t end = 0;      // and where it ends
};

// The DER element that starts at `at`, if its header is all there and it ends by `limit`. A key's tags are one byte
// each, and its lengths at most four.
std::optional<Element> ElementAt(ByteView der, std::size_t at, std::size_t limit) {
  if (at + 2 > der.size() || (der[at] & 0x1f) == 0x1f) return std::nullopt;
  Element element{.tag = der[at], .content = at + 2};
  std::size_t length = der[at + 1];
  if (length > 0x7f) {
    const std::size_t count = length & 0x7f;
    if (count == 0 || count > 4 || element.content + count > der.size()) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | der[element.content++];
  }
  if (element.content > limit || length > limit - element.content) return std::nullopt;
  element.end = element.content + length;
  return element;
}

// Whether a sequence that starts with these elements is a private key: a version of 0 or 1, then an algorithm (PKCS
// #8), an integer (RSA and DSA in their own forms) or the key's bytes (EC in its own form); or an algorithm and the
// key's cipher text (PKCS #8, encrypted), whose algorithm with its parameters may take more than the bytes there are.
bool IsKeyStart(ByteView der, const Element& first, const std::optional<Element>& second) {
  const auto is_algorithm = [der](const Element& element) {
    const auto identifier = ElementAt(der, element.content, element.end);
    return element.tag == kSequence && identifier && identifier->tag == kObjectId;
  };
  if (first.tag == kInteger) {
    const bool version = first.end - first.content == 1 && first.end <= der.size() && der[first.content] <= 1;
    return version && second && (second->tag == kInteger || second->tag == kOctetString || is_algorithm(*second));
  }
  constexpr std::size_t kLongestHeader = 6;
  return is_algorithm(first) && (second ? second->tag == kOctetString : first.end + kLongestHeader > der.size());
}

// Whether `der` is a private key in ASN.1, or starts as one for kShortestKeyStart bytes or more.
bool IsAsn1KeyStart(ByteView der) {
  const auto key = ElementAt(der, 0, std::numeric_limits<std::size_t>::max());
  if (!key || key->tag != kSequence) return false;
  const auto first = ElementAt(der, key->content, key->end);
  if (!first || !IsKeyStart(der, *first, ElementAt(der, first->end, key->end))) return false;
  std::size_t at = first->end;
  while (at < key->end) {
    const auto next = ElementAt(der, at, key->end);
    if (!next) break;
    at = next->end;
  }
  return (at == key->end && key->end <= der.size()) || std::min(at, der.size()) >= kShortestKeyStart;
}

bool IsKeyBody(std::string_view text) {
  const BodyReader body(text);
  const Bytes der = DecodedStart(body.base64());
  // Under an encrypted header any bytes may be a key, but only as lines of Base64, not as the words of a note.
  if (body.encrypted()) return der.size() >= kShortestKeyStart && body.longest_word() >= kShortestKeyLine;
  if (AsText(der).starts_with(kOpenSshMagic)) return der.size() >= kShortestKeyStart;
  return IsAsn1KeyStart(der);
}

// Each armour line's body ends at the next "-----", where any later armour line starts: no text is read twice.
bool HoldsKeyInText(std::string_view text) {
  for (auto at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
    const std::string_view after = text.substr(at + kBegin.size());
    const auto label_end = after.substr(0, kLongestLabel).find(kDashes);
    if (label_end == std::string_view::npos || !after.substr(0, label_end).ends_with(kSuffix)) continue;
    if (IsKeyBody(after.substr(label_end + kDashes.size(), kLongestPemPrivateKey))) return true;
  }
  return false;
}

// The ASCII text of UTF-16 whose characters are the bytes at `parity`: each beside a zero, which the high byte of an
// ASCII character is. Any other stands for a character that separates words.
std::string Narrowed(std::string_view bytes, std::size_t parity) {
  std::string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t at = parity; at < bytes.size(); at += 2) {
    const bool ascii = (at == 0 || bytes[at - 1] == '\0') || (at + 1 == bytes.size() || bytes[at + 1] == '\0');
    text += ascii ? bytes[at] : '\x01';
  }
  return text;
}

// As text, and where an armour line is written in UTF-16, as that: its bytes at even offsets or at odd ones hold the
// characters, for either byte order with or without a byte order mark.
bool HoldsKey(std::string_view bytes) {
  if (HoldsKeyInText(bytes)) return true;
  std::array<bool, 2> wide{};
  for (auto at = bytes.find(kWideBegin); at != std::string_view::npos && !(wide[0] && wide[1]);
       at = bytes.find(kWideBegin, at + 1)) {
    wide.at(at % 2) = true;
  }
  for (const std::size_t parity : {0, 1}) {
    if (wide.at(parity) && HoldsKeyInText(Narrowed(bytes, parity))) return true;
  }
  return false;
}

// An ELF program, library or object, or an archive of objects.
bool IsCompiledCode(ByteView start) {
  const std::string_view text = AsText(start);
  return text.starts_with("\177ELF") || text.starts_with("!<arch>\n");
}

}  // namespace

bool PemPrivateKeyFinder::Search(ByteView piece) {
  if (!compiled_) compiled_ = IsCompiledCode(piece);
  if (*compiled_ || found_) return found_;
  window_.insert(window_.end(), piece.begin(), piece.end());
  found_ = HoldsKey(AsText(window_));
  if (window_.size() > kKeptBytes) window_.erase(window_.begin(), window_.end() - kKeptBytes);
  return found_;
}

bool HoldsPemPrivateKey(ByteView content) { return !IsCompiledCode(content) && HoldsKey(AsText(content)); }

}  // namespace storyshell
