#include "apps/chatgen/names.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

#include <fmt/core.h>

namespace storyshell::chatgen {
namespace {

// Drops the separators and starts each word with a capital.
std::string JoinWords(std::string_view name) {
  std::string joined;
  bool word_starts = true;
  for (const char letter : name) {
    const bool separator = letter == '.' || letter == '_';
    if (!separator) joined += word_starts ? static_cast<char>(std::toupper(letter)) : letter;
    word_starts = separator;
  }
  return joined;
}

bool IsMessage(const pb::FieldDescriptor& field) { return field.type() == pb::FieldDescriptor::TYPE_MESSAGE; }

}  // namespace

std::string Stem(const pb::FileDescriptor& file) { return file.name().substr(0, file.name().rfind('.')); }

std::string HeaderPath(const pb::FileDescriptor& file) { return fmt::format("chat/schema/{}.h", Stem(file)); }

std::string HolderName(const pb::FileDescriptor& file) { return JoinWords(Stem(file)) + "Reflection"; }

std::string ClassName(const pb::Descriptor& message) {
  const pb::Descriptor* container = message.containing_type();
  return (container != nullptr ? ClassName(*container) + "::Types::" : "chat::") + message.name();
}

std::string MemberName(const pb::FieldDescriptor& field) { return JoinWords(field.name()); }

std::string MemberType(const pb::FieldDescriptor& field) {
  const std::string_view type = field.type_name();
  if (field.is_map()) {
    const pb::FieldDescriptor& key = *field.message_type()->map_key();
    const pb::FieldDescriptor& value = *field.message_type()->map_value();
    if (key.type() == pb::FieldDescriptor::TYPE_STRING && IsMessage(value)) {
      return fmt::format("OrderedMap<std::string, {}>", ClassName(*value.message_type()));
    }
  } else if (field.is_repeated()) {
    if (IsMessage(field)) return fmt::format("std::vector<{}>", ClassName(*field.message_type()));
    if (type == "int64" && field.is_packed()) return "std::vector<std::int64_t>";
    if (type == "string") return "std::vector<std::string>";
  } else if (!field.has_presence()) {
    if (type == "int32" || type == "int64") return fmt::format("std::{}_t", type);
    if (type == "bool") return "bool";
    if (type == "string") return "std::string";
    if (type == "bytes") return "proto::ByteString";
  }
  throw std::invalid_argument(field.full_name() + " is of a kind that platform/proto/field_kinds.h does not have");
}

std::string EnumeratorName(const pb::EnumValueDescriptor& value) {
  std::string name = value.name();
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (std::isupper(value.name()[i - 1]) != 0) name[i] = static_cast<char>(std::tolower(name[i]));
  }
  return JoinWords(name);
}

}  // namespace storyshell::chatgen
