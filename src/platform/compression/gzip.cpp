/*
 * Compresses a whole buffer with one deflate call, into an output sized beforehand for the worst
 * case and then cut to what was written.
 */
#include "platform/compression/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace storyshell {

Bytes Gzip(ByteView data) {
  // Adding 16 makes zlib write a gzip header and trailer instead of its own.
  constexpr int kGzipWindowBits = MAX_WBITS + 16;
  constexpr int kDefaultMemoryLevel = 8;
  if (data.size() > INT_MAX) throw std::length_error("too many bytes for gzip");

  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kDefaultMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("gzip could not start");
  }
  const std::unique_ptr<z_stream, decltype(&deflateEnd)> end_of_stream(&stream, &deflateEnd);

  // The bound depends on the stream's settings, so it follows deflateInit2. With this much room
  // Z_FINISH completes in one call.
  Bytes compressed(deflateBound(&stream, data.size()));
  stream.next_in = data.data();
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = compressed.data();
  stream.avail_out = static_cast<uInt>(compressed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("gzip failed");
  compressed.resize(stream.total_out);
  return compressed;
}

}  // namespace storyshell
