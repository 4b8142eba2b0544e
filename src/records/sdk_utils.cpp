/*
 * Edits go through one sequence: parse a private copy of the content, find the place with
 * ContentPath, change the copy and print it. SetDeepObj and SetDeepObjDefault differ only in how
 * they obtain the document, while RemoveProperty walks its own dotted path through Descend. Edits
 * that put a value in are checked for depth before printing, so one that nests too deep throws and
 * yields no text. RunningContent keeps one parsed document across several edits and remembers
 * whether its depth has been checked.
 */
#include "records/sdk_utils.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "bootstrap/logger.h"
#include "platform/log/masking.h"
#include "records/content_path.h"
#include "records/record.h"

namespace storyshell {
namespace {

// The first test is needed because std::cmp_less compares true values, so -1 would count as less
// than the size.
bool HasIndex(const Json& array, std::int32_t index) { return index >= 0 && std::cmp_less(index, array.size()); }

// An empty container counts as a level too: with `levels` 1, [1] passes but [[]] does not. The
// recursion stops once `levels` reaches 0, however deep the value goes.
bool NestsDeeperThan(const Json& value, int levels) {
  if (!value.is_structured()) return false;
  return levels == 0 || std::any_of(value.begin(), value.end(),
                                    [levels](const Json& inner) { return NestsDeeperThan(inner, levels - 1); });
}

// Stored too deep to be parsed, the record would be lost to every player.
void RequireReadable(const Json& value, int levels) {
  if (NestsDeeperThan(value, levels)) {
    throw JsonError(Concat("the edit would nest the content deeper than ", kMaxJsonDepth, " levels"));
  }
}

// The text of a document that has taken a new value.
std::string ReadableText(const Json& document) {
  RequireReadable(document, kMaxJsonDepth);
  return ToIndented(document);
}

// Returns how many levels below the top `value` now lies.
std::size_t PutValueAt(Json& document, std::string_view path, const Json& value) {
  const ContentPath place(path);
  if (Json* found = place.Select(document)) {
    *found = value;
    return place.depth();
  }
  // With no "a.b" to select, {"x": 1} becomes {"x": 1, "a.b": value}. The new member lies one
  // level down, however many dots its name has.
  AsObject(document, "the content");
  document[path] = value;
  EngineLog::Console("Path '", path, "' not found in JSON.");
  return 1;
}

std::string WithValueAt(Json document, std::string_view path, const Json& value) {
  PutValueAt(document, path, value);
  return ReadableText(document);
}

void LogMissingProperty(std::string_view name) { Logger::Log("Property '", name, "' not found in JSON object."); }

}  // namespace

RecordPath SdkUtils::AnalyzeStr(std::string_view str) {
  const std::size_t dot = str.find('.');
  // The test for npos matters: npos + 1 wraps to 0, which would return the whole text as the
  // content path.
  return {std::string(str.substr(0, dot)), dot == std::string_view::npos ? "" : std::string(str.substr(dot + 1))};
}

std::vector<std::string> SdkUtils::BasePath(const NullableText& path) {
  if (IsNullOrEmpty(path)) return {};
  const std::string dotted = ReplaceAll(ReplaceAll(*path, "[", "."), "]", "");
  const std::vector<std::string_view> segments = Split(dotted, '.');
  // The segments are views into `dotted`, which ends with this call, so they are copied into
  // strings.
  return {segments.begin(), segments.end()};
}

JsonRef SdkUtils::GetDeepObj(const Json& content, std::string_view path) {
  Json document = ContentOf(content);
  if (Json* found = ContentPath(path).Select(document)) return JsonRef(std::move(*found));
  Logger::Log("Path '", path, "' not found in JSON.");
  return nullptr;
}

std::string SdkUtils::SetDeepObj(const Json& content, std::string_view path, const Json& value) {
  return WithValueAt(ContentOf(content), path, value);
}

std::string SdkUtils::SetDeepObjDefault(const Json& content, std::string_view path, const Json& value) {
  return WithValueAt(EmbeddedJson(content), path, value);
}

std::string SdkUtils::RemoveProperty(const Json& content, std::string_view propertyPath) {
  Json document = ContentOf(content);
  if (!document.is_object()) {
    Logger::Log("ERROR");
    return Logged(ToIndented(document));
  }
  std::vector<std::string_view> segments = Split(propertyPath, '.');
  // The last segment names the member to erase and the others lead to its holder: "list.0.name"
  // walks list, then 0, and erases "name" there.
  const std::string name(segments.back());
  segments.pop_back();

  Json* holder = &document;
  bool holds_secret = false;  // whether `holder` is, or lies anywhere inside, the value under a secret name
  for (const std::string_view segment : segments) {
    // Read before Descend moves `holder` on. A segment that picks an array element is an index, so
    // it is not tested as a secret name.
    const bool by_name = holder->is_object();
    holder = Descend(*holder, segment, holds_secret);
    if (!holder) return ToIndented(document);
    holds_secret = holds_secret || (by_name && IsSecretName(segment));
  }
  // A path that ends in an array index, as "list.0", removes nothing, since the holder is then an
  // array.
  if (!holder->is_object() || holder->erase(name) == 0) LogMissingProperty(name);
  return Logged(ToIndented(document));
}

std::string SdkUtils::AddValueAtIndex(const Json& content, std::string_view path, std::int32_t index,
                                      const Json& value) {
  Json document = ContentOf(content);
  Json* array = ContentPath(path).Select(document);
  if (!array || !array->is_array()) {
    EngineLog::Console("Path '", path, "' not found or not an array in JSON.");
  } else if (index == kAppend || std::cmp_equal(index, array->size())) {
    array->push_back(value);
  } else if (HasIndex(*array, index)) {
    array->insert(array->begin() + index, value);
  } else {
    throw std::out_of_range(Concat("index ", index, " is outside the array at '", path, "'"));
  }
  return Logged(ReadableText(document));
}

std::string SdkUtils::RemoveValueAtIndex(const Json& content, std::string_view path, std::int32_t index) {
  Json document = ContentOf(content);
  Json* array = ContentPath(path).Select(document);
  if (array && HasIndex(AsArray(*array, path), index)) {
    array->erase(index);
  } else {
    EngineLog::Console("Path '", path, "' not found or index out of bounds in JSON.");
  }
  // Removing an element cannot deepen the document, so its depth is not checked here.
  return Logged(ToIndented(document));
}

RunningContent::RunningContent(const Json& record) : document_(ContentOf(record)) {}

void RunningContent::Set(std::string_view path, const Json& value) {
  text_.reset();
  // The flag stays false if anything below throws. The document may already hold the rejected
  // value by then, so the next Set has to check all of it.
  const bool was_checked = std::exchange(checked_, false);
  const std::size_t depth = PutValueAt(document_, path, value);
  if (was_checked) {
    // Only the new value can have made a readable document too deep.
    RequireReadable(value, kMaxJsonDepth - static_cast<int>(depth));
  } else {
    RequireReadable(document_, kMaxJsonDepth);
  }
  checked_ = true;
}

const std::string& RunningContent::text() {
  // Printed at the first request and kept until the next Set, which also ends the life of the
  // returned reference.
  if (!text_) text_ = ToIndented(document_);
  return *text_;
}

// `match` must hold a function, because calling an empty std::function throws.
std::int32_t SdkUtils::FindIndex(const Json& content, std::string_view path, const ElementMatch& match) {
  Json document = ContentOf(content);
  const Json* array = ContentPath(path).Select(document);
  if (!array || !array->is_array()) return -1;
  const auto found = std::find_if(array->begin(), array->end(), match);
  return found == array->end() ? -1 : static_cast<std::int32_t>(found - array->begin());
}

std::optional<std::int32_t> SdkUtils::TryParseArrayIndex(std::string_view segment) {
  return TryParseInt32(Trim(segment, "[]"));
}

// One step of RemoveProperty's walk, from a token that may be a secret. Null, with the reason logged, where the walk
// stops.
Json* SdkUtils::Descend(Json& from, std::string_view segment, bool is_secret) {
  // The value stands in these lines without its name, so the log could not tell that it is a secret.
  const auto shown = [&] { return is_secret ? Mask(ToText(from)) : ToText(from); };
  if (from.is_object()) {
    Logger::Log("currentObject:", shown);
    // The member is looked up first because operator[] would add a null one under a missing name.
    // In an object, "0" is a name, not an index.
    if (from.contains(segment)) return &from[segment];
    LogMissingProperty(segment);
  } else if (from.is_array()) {
    Logger::Log("currentArray:", shown);
    if (const auto index = TryParseArrayIndex(segment); index && HasIndex(from, *index)) return &from[*index];
    Logger::Log("Invalid JSON format. Expected JSON object or array at '", segment, "'.");
  } else {
    Logger::Log("Invalid JSON format. Expected JSON object or array.");
  }
  return nullptr;
}

std::string SdkUtils::Logged(std::string document) {
  Logger::Log("current:", document);
  return document;
}

}  // namespace storyshell
