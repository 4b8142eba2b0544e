#include "platform/assets/texture.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <memory>
#include <utility>

namespace storyshell {
namespace {

constexpr int kBytesPerPixel = 4;

// Has `decode` fill a buffer for the size that the image's header claims; only success changes the texture.
bool Fill(Texture& texture, std::int64_t width, std::int64_t height, auto decode) {
  if (width <= 0 || height <= 0 || std::cmp_greater(width * height, Texture::kMostPixels)) return false;
  Bytes pixels(width * height * kBytesPerPixel);
  if (!decode(pixels)) return false;
  texture.width = static_cast<int>(width);
  texture.height = static_cast<int>(height);
  texture.pixels = std::move(pixels);
  return true;
}

bool LoadPng(Texture& texture, ByteView image) {
  png_image png{.version = PNG_IMAGE_VERSION};
  const std::unique_ptr<png_image, decltype(&png_image_free)> end_of_read(&png, &png_image_free);
  if (!png_image_begin_read_from_memory(&png, image.data(), image.size())) return false;
  png.format = PNG_FORMAT_RGBA;
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // or 16-bit samples without a gamma chunk would be taken for linear
  return Fill(texture, png.width, png.height,
              [&](Bytes& pixels) { return png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) != 0; });
}

bool LoadJpeg(Texture& texture, ByteView image) {
  const std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), &tjDestroy);
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colour_space = 0;
  if (tjDecompressHeader3(decoder.get(), image.data(), image.size(), &width, &height, &subsampling, &colour_space) !=
      0) {
    return false;
  }
  return Fill(texture, width, height, [&](Bytes& pixels) {
    return tjDecompress2(decoder.get(), image.data(), image.size(), pixels.data(), width, 0, height, TJPF_RGBA,
                         TJFLAG_LIMITSCANS) == 0;
  });
}

}  // namespace

bool Texture::LoadWebp(ByteView image) {
  int new_width = 0;
  int new_height = 0;
  if (!WebPGetInfo(image.data(), image.size(), &new_width, &new_height)) return false;
  return Fill(*this, new_width, new_height, [&](Bytes& buffer) {
    return WebPDecodeRGBAInto(image.data(), image.size(), buffer.data(), buffer.size(), new_width * kBytesPerPixel) !=
           nullptr;
  });
}

bool Texture::LoadPngOrJpeg(ByteView image) { return LoadPng(*this, image) || LoadJpeg(*this, image); }

}  // namespace storyshell
