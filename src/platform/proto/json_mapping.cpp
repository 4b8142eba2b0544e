/*
 * Converts messages between binary and JSON through libprotobuf's type resolvers, which need a
 * descriptor but no libprotobuf message class. Both directions look the type up in its own
 * descriptor pool, name it by a URL and turn a failed status into a ParseError.
 */
#include "platform/proto/json_mapping.h"

#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

#include "platform/json/json.h"
#include "platform/proto/parse_error.h"

namespace storyshell::proto {
namespace {

namespace pb = google::protobuf;

// libprotobuf's converters name a type by a URL. Any prefix will do that the resolver is given too.
constexpr const char* kUrlPrefix = "types";

std::string UrlOf(const pb::Descriptor& type) { return std::string(kUrlPrefix) + "/" + type.full_name(); }

// Uses the pool of the type's own file, because BuildFileDescriptor puts no schema into the
// process-wide one.
std::unique_ptr<pb::util::TypeResolver> ResolverFor(const pb::Descriptor& type) {
  return std::unique_ptr<pb::util::TypeResolver>(
      pb::util::NewTypeResolverForDescriptorPool(kUrlPrefix, type.file()->pool()));
}

void Check(const pb::util::Status& status) {
  if (!status.ok()) throw ParseError("Malformed message: " + status.message().as_string());
}

}  // namespace

std::string WireToJson(const pb::Descriptor& type, const Bytes& wire) {
  pb::util::JsonPrintOptions options;
  // Otherwise a field ping_id would come out as pingId.
  options.preserve_proto_field_names = true;
  std::string json;
  Check(pb::util::BinaryToJsonString(ResolverFor(type).get(), UrlOf(type), {wire.begin(), wire.end()}, &json, options));
  return json;
}

Bytes JsonToWire(const pb::Descriptor& type, std::string_view json) {
  try {
    // Called only for its exception; the parsed result is dropped, and libprotobuf reads the text
    // again below.
    ParseJson(json);  // libprotobuf would also take bare names, single quotes and trailing commas
  } catch (const JsonError& error) {
    throw ParseError(std::string("Malformed message: ") + error.what());
  }
  std::string wire;
  Check(pb::util::JsonToBinaryString(ResolverFor(type).get(), UrlOf(type), {json.data(), json.size()}, &wire));
  return ToBytes(wire);
}

}  // namespace storyshell::proto
