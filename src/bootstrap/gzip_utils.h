#pragma once

#include "bootstrap/singleton_mono.h"
#include "platform/bytes.h"
#include "platform/compression/gzip.h"
#include "platform/json/json_ref.h"

namespace storyshell {

// Holds no state: once the instance is at hand, any thread may use it.
class GZipUtils : public SingletonMono<GZipUtils> {
 public:
  static Bytes GZip(ByteView data) { return Gzip(data); }

  // The gzip of the object's indented text. Throws for a null object.
  Bytes GZipJObject(const JsonRef& jObject) const { return GZip(AsBytes(ToIndented(*jObject))); }
};

}  // namespace storyshell
