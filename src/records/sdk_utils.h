#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json_ref.h"
#include "platform/text/text.h"

namespace storyshell {

// "Record.a.b" as the record key "Record" and the content path "a.b".
struct RecordPath {
  std::string bizFields;
  std::string bizContentKey;
};

// Recognises an array element wherever it has moved to.
using ElementMatch = std::function<bool(const Json& element)>;

// Reads and edits one place in a record's content. `content` is a record, unless said otherwise, and is never changed:
// an edit works on a parsed copy and yields its indented text, with all that it did not touch in the same order.
// Numbers are kept as exactly as a 64-bit integer or a double holds them.
//
// A missing or malformed content and a malformed path throw, as does an edit that would nest the content past
// kMaxJsonDepth. A path that selects nothing is no error.
class SdkUtils {
 public:
  // As an index, stands for the end of the array.
  static constexpr std::int32_t kAppend = 999999;

  // Splits at the first "."; without one, the content path is empty.
  static RecordPath AnalyzeStr(std::string_view str);
  // "a.b[2].c" gives a, b, 2 and c.
  static std::vector<std::string> BasePath(const NullableText& path);

  // A copy of the value at `path`, or null.
  static JsonRef GetDeepObj(const Json& content, std::string_view path);

  // Replaces the value at `path`. When there is none, the whole path becomes the name of a top-level member.
  static std::string SetDeepObj(const Json& content, std::string_view path, const Json& value);
  // The same where `content` is the document itself, or a text that holds it. The form with a text, a null pointer
  // among them, then logs the document; nullptr is a JSON null.
  static std::string SetDeepObjDefault(const Json& content, std::string_view path, const Json& value);
  template <std::convertible_to<std::string_view> Text>
    requires(!std::is_null_pointer_v<Text>)
  static std::string SetDeepObjDefault(const Json& content, std::string_view path, const Text& value) {
    const auto text = ViewOf(value);
    return Logged(SetDeepObjDefault(content, path, text ? Json(*text) : Json()));
  }

  // Removes a member of an object. This path has a syntax of its own: it is cut at every ".", and an index is a segment
  // by itself, as in "list.0.name" or "list.[0].name".
  static std::string RemoveProperty(const Json& content, std::string_view propertyPath);

  // Inserts before `index`. Throws std::out_of_range for an index outside the array.
  static std::string AddValueAtIndex(const Json& content, std::string_view path, std::int32_t index, const Json& value);
  // An index outside the array removes nothing. Throws when `path` selects something that is not an array.
  static std::string RemoveValueAtIndex(const Json& content, std::string_view path, std::int32_t index);
  // The index of the first element of the array at `path` that `match` accepts, or -1.
  static std::int32_t FindIndex(const Json& content, std::string_view path, const ElementMatch& match);

 private:
  static std::optional<std::int32_t> TryParseArrayIndex(std::string_view segment);
  static Json* Descend(Json& from, std::string_view segment, bool is_secret);
  static std::string Logged(std::string document);
};

// The content that a batch makes: SetDeepObj on the record, then SetDeepObjDefault on the text of each edit before.
// Each edit yields the same document and fails alike, but the content is parsed once and printed only when its text
// is asked for, so that a batch costs in proportion to its size.
class RunningContent {
 public:
  explicit RunningContent(const Json& record);

  void Set(std::string_view path, const Json& value);
  // The indented text after the last Set.
  const std::string& text();

 private:
  Json document_;
  bool checked_ = false;  // whether the document is known to nest no deeper than kMaxJsonDepth
  std::optional<std::string> text_;
};

}  // namespace storyshell
