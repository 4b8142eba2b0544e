#include "apps/chatgen/emit.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.pb.h>

#include "apps/chatgen/names.h"

namespace storyshell::chatgen {
namespace {

using Messages = std::vector<const pb::Descriptor*>;

constexpr std::string_view kHeader = R"(// Generated from {schema}. Do not edit.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

{includes}#include "platform/proto/message.h"

namespace storyshell::chat {{

{types}struct {holder} {{
  // Built on first use and never destroyed.
  static const google::protobuf::FileDescriptor* Descriptor();

  // The file's classes in the order of their descriptors, each nested one after its container.
  using Messages = std::tuple<{classes}>;
}};

}}  // namespace storyshell::chat

namespace storyshell::proto {{

{instantiations}
}}  // namespace storyshell::proto
)";

constexpr std::string_view kSource = R"(// Generated from {schema}. Do not edit.
#include "{header}"

#include "platform/proto/file_descriptor.h"
#include "platform/proto/message_impl.h"

namespace storyshell::chat {{

const google::protobuf::FileDescriptor* {holder}::Descriptor() {{
  static constexpr std::uint8_t kSerialized[] = {{{serialized}}};
  static const auto* const file = proto::BuildFileDescriptor(kSerialized, {import});
  return file;
}}

}}  // namespace storyshell::chat

namespace storyshell::proto {{

{schemas}{instantiations}
}}  // namespace storyshell::proto
)";

constexpr std::string_view kSchema = R"(template <>
struct Schema<{name}> : FieldList<{fields}> {{
  static const google::protobuf::Descriptor* Descriptor() {{ return {descriptor}; }}
}};

)";

std::string PrefixLines(std::string_view prefix, const std::string& text) {
  std::string prefixed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    prefixed += fmt::format("{}{}\n", line.empty() ? "" : prefix, line);
  return prefixed;
}

// What the schema says above and beside a declaration, as lines to put above it.
std::string Comment(const auto& declaration) {
  pb::SourceLocation location;
  declaration.GetSourceLocation(&location);
  return PrefixLines("//", location.leading_comments + location.trailing_comments);
}

// The entry types of maps are nested messages too, but have no class.
Messages NestedClasses(const pb::Descriptor& message) {
  Messages nested;
  for (int i = 0; i < message.nested_type_count(); ++i) {
    if (!message.nested_type(i)->options().map_entry()) nested.push_back(message.nested_type(i));
  }
  return nested;
}

void CollectClasses(const pb::Descriptor& message, Messages& classes) {
  classes.push_back(&message);
  for (const pb::Descriptor* nested : NestedClasses(message)) CollectClasses(*nested, classes);
}

Messages AllClasses(const pb::FileDescriptor& file) {
  Messages classes;
  for (int i = 0; i < file.message_type_count(); ++i) CollectClasses(*file.message_type(i), classes);
  return classes;
}

// Unscoped, so that a member can be stored in an int32 field and compared with one.
std::string Enumeration(const pb::EnumDescriptor& type) {
  std::string members;
  for (int i = 0; i < type.value_count(); ++i) {
    const pb::EnumValueDescriptor& value = *type.value(i);
    members += fmt::format("{}{} = {:#010x},\n", Comment(value), EnumeratorName(value), value.number());
  }
  return fmt::format("{}enum {} : std::int32_t {{\n{}}};\n\n", Comment(type), type.name(), PrefixLines("  ", members));
}

std::string Struct(const pb::Descriptor& message) {
  std::string types;
  for (const pb::Descriptor* nested : NestedClasses(message)) types += Struct(*nested);
  if (!types.empty()) types = fmt::format("struct Types {{\n{}}};\n\n", PrefixLines("  ", types));

  std::string numbers;
  std::string members;
  for (int i = 0; i < message.field_count(); ++i) {
    const pb::FieldDescriptor& field = *message.field(i);
    numbers += fmt::format("static constexpr int {}FieldNumber = {};\n", MemberName(field), field.number());
    members += fmt::format("{}{} {}{{}};\n", Comment(field), MemberType(field), MemberName(field));
  }
  return fmt::format("{0}struct {1} final : proto::Message<{1}> {{\n{2}}};\n", Comment(message), message.name(),
                     PrefixLines("  ", types + members + "\n" + numbers));
}

// The classes that `message` holds in its lists and maps.
Messages HeldClasses(const pb::Descriptor& message) {
  Messages held;
  for (int i = 0; i < message.field_count(); ++i) {
    const pb::FieldDescriptor* field = message.field(i);
    if (field->is_map()) field = field->message_type()->map_value();
    if (field->message_type() != nullptr) held.push_back(field->message_type());
  }
  return held;
}

// Adds `message` to `order` after the top-level messages of its file that it holds: a schema may use a message before
// declaring it, and C++ may not. `holders` are the messages that lead to this one.
void OrderForDefinition(const pb::Descriptor& message, Messages holders, Messages& order) {
  if (std::ranges::count(holders, &message) != 0) {
    // The parser follows nested messages with no limit but the schema's own depth.
    throw std::invalid_argument(message.full_name() + " contains itself");
  }
  holders.push_back(&message);
  for (const pb::Descriptor* held : HeldClasses(message)) {
    if (held->file() == message.file()) OrderForDefinition(*held, holders, order);
  }
  if (message.containing_type() == nullptr && std::ranges::count(order, &message) == 0) order.push_back(&message);
}

// Only what the file needs: the map header is the heaviest.
std::string Includes(const pb::FileDescriptor& file) {
  std::set<std::string> paths;
  for (int i = 0; i < file.dependency_count(); ++i) paths.insert(HeaderPath(*file.dependency(i)));
  for (const pb::Descriptor* message : AllClasses(file)) {
    for (int i = 0; i < message->field_count(); ++i) {
      if (message->field(i)->is_map()) paths.insert("platform/json/ordered_map.h");
    }
  }
  std::string includes;
  for (const std::string& path : paths) includes += fmt::format("#include \"{}\"\n", path);
  return includes;
}

std::string Instantiations(const pb::FileDescriptor& file, std::string_view keywords) {
  std::string lines;
  for (const pb::Descriptor* message : AllClasses(file)) {
    lines += fmt::format("{0} struct Message<{1}>;\n{0} struct MessageParser<{1}>;\n", keywords, ClassName(*message));
  }
  return lines;
}

std::string Schema(const pb::Descriptor& message) {
  std::vector<std::string> fields;
  for (int i = 0; i < message.field_count(); ++i) {
    const pb::FieldDescriptor& field = *message.field(i);
    if (i > 0 && field.number() < message.field(i - 1)->number()) {
      throw std::invalid_argument(field.full_name() + " is declared out of the order in which it must be written");
    }
    fields.push_back(fmt::format("\n    Field<{}, &{}::{}>", field.number(), ClassName(message), MemberName(field)));
  }
  const pb::Descriptor* container = message.containing_type();
  const std::string descriptor =
      container != nullptr
          ? fmt::format("Schema<{}>::Descriptor()->nested_type({})", ClassName(*container), message.index())
          : fmt::format("chat::{}::Descriptor()->message_type({})", HolderName(*message.file()), message.index());
  return fmt::format(kSchema, fmt::arg("name", ClassName(message)), fmt::arg("fields", fmt::join(fields, ",")),
                     fmt::arg("descriptor", descriptor));
}

std::string SerializedDescriptor(const pb::FileDescriptor& file) {
  constexpr std::size_t kBytesPerLine = 24;
  pb::FileDescriptorProto schema;
  file.CopyTo(&schema);
  const std::string bytes = schema.SerializeAsString();
  std::string list;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    list += fmt::format("{}{},", i % kBytesPerLine == 0 ? "\n      " : "", static_cast<unsigned char>(bytes[i]));
  }
  return list;
}

std::string ImportedDescriptor(const pb::FileDescriptor& file) {
  if (file.dependency_count() > 1) throw std::invalid_argument("A schema can import one file at the most");
  return file.dependency_count() == 0 ? "nullptr" : HolderName(*file.dependency(0)) + "::Descriptor()";
}

}  // namespace

std::string EmitHeader(const pb::FileDescriptor& file) {
  std::string types;
  for (int i = 0; i < file.enum_type_count(); ++i) types += Enumeration(*file.enum_type(i));
  Messages order;
  std::vector<std::string> classes;
  for (const pb::Descriptor* message : AllClasses(file)) {
    OrderForDefinition(*message, {}, order);
    classes.push_back("\n      " + ClassName(*message));
  }
  for (const pb::Descriptor* message : order) types += Struct(*message) + "\n";
  return fmt::format(kHeader, fmt::arg("schema", file.name()), fmt::arg("includes", Includes(file)),
                     fmt::arg("types", types), fmt::arg("holder", HolderName(file)),
                     fmt::arg("classes", fmt::join(classes, ",")),
                     fmt::arg("instantiations", Instantiations(file, "extern template")));
}

std::string EmitSource(const pb::FileDescriptor& file) {
  std::string schemas;
  for (const pb::Descriptor* message : AllClasses(file)) schemas += Schema(*message);
  return fmt::format(kSource, fmt::arg("schema", file.name()), fmt::arg("header", HeaderPath(file)),
                     fmt::arg("holder", HolderName(file)), fmt::arg("serialized", SerializedDescriptor(file)),
                     fmt::arg("import", ImportedDescriptor(file)), fmt::arg("schemas", schemas),
                     fmt::arg("instantiations", Instantiations(file, "template")));
}

}  // namespace storyshell::chatgen
