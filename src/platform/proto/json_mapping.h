#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

// The proto3 JSON mapping, to and from the binary encoding. Map entries keep their order both ways.
namespace storyshell::proto {

// Compact, with the fields under their names in the schema. `wire` must be an encoding of `type`.
std::string WireToJson(const google::protobuf::Descriptor& type, const Bytes& wire);

// Throws ParseError if `json` is not a mapping of `type`. Like libprotobuf, it takes a single value or nested lists
// for a list, and skips a null in one.
Bytes JsonToWire(const google::protobuf::Descriptor& type, std::string_view json);

}  // namespace storyshell::proto
