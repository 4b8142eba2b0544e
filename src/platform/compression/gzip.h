#pragma once

#include "platform/bytes.h"

namespace storyshell {

// One gzip stream (RFC 1952) at the default compression level. Any thread.
Bytes Gzip(ByteView data);

}  // namespace storyshell
