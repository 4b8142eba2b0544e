#include "platform/proto/file_descriptor.h"

#include <stdexcept>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

namespace storyshell::proto {

namespace pb = google::protobuf;

const pb::FileDescriptor* BuildFileDescriptor(ByteView serialized, const pb::FileDescriptor* import) {
  // Not the process-wide pool: there a name without a package, such as User, could collide with a story's own schemas.
  // And a pool for each file, laid over its import's: no pool changes once it is in use, so none needs a lock.
  auto* pool = new pb::DescriptorPool(import != nullptr ? import->pool() : nullptr);
  pb::FileDescriptorProto schema;
  const bool parsed = schema.ParseFromArray(serialized.data(), static_cast<int>(serialized.size()));
  const pb::FileDescriptor* file = parsed ? pool->BuildFile(schema) : nullptr;
  if (file == nullptr) throw std::logic_error("Cannot build the descriptor of " + schema.name());
  return file;
}

}  // namespace storyshell::proto
