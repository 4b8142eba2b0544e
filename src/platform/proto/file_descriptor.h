#pragma once

#include "platform/bytes.h"

namespace google::protobuf {
class FileDescriptor;
}  // namespace google::protobuf

namespace storyshell::proto {

// Builds the descriptor of a schema file from its serialised FileDescriptorProto. `import` is the descriptor of the
// one file that it imports, or null. The result is never destroyed, so it may be used while the process exits.
const google::protobuf::FileDescriptor* BuildFileDescriptor(ByteView serialized,
                                                            const google::protobuf::FileDescriptor* import);

}  // namespace storyshell::proto
