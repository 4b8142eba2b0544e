/*
 * Decodes PNG, JPEG and WebP images into 8-bit RGBA pixels. Load recognises the kind by the first
 * bytes and hands over to that library's loader. The loader reads the header for the size, then
 * passes Fill a callback that decodes into a buffer of that size. LoadWebp and LoadPngOrJpeg go
 * through LoadIf, which tests the kind before it calls Load and turns a std::invalid_argument into
 * false.
 */
#include "platform/assets/texture.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/text/concat.h"

namespace storyshell {
namespace {

constexpr int kBytesPerPixel = 4;

enum class Kind { kPng, kJpeg, kWebp, kOther };

Kind KindOf(ByteView image) {
  const std::string_view bytes = AsText(image);
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return Kind::kPng;
  if (bytes.starts_with("\xFF\xD8\xFF")) return Kind::kJpeg;
  // The four bytes between the two marks hold the RIFF size, and are not compared.
  if (bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return Kind::kWebp;
  return Kind::kOther;
}

std::invalid_argument Malformed(std::string_view kind, std::string_view reason) {
  return std::invalid_argument(Concat("the ", kind, " image is malformed: ", reason));
}

// Has `decode` fill a buffer for the size that the image's header claims; only success changes the texture.
void Fill(Texture& texture, std::int64_t width, std::int64_t height, auto decode) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("the image has no pixels");
  // Checked before the buffer is allocated, since a tiny file can claim a huge size. The limit is
  // 67,108,864 pixels, so the buffer is at most 268,435,456 bytes.
  if (std::cmp_greater(width * height, Texture::kMostPixels)) {
    throw std::invalid_argument(Concat("the image has ", width, " × ", height, " pixels, more than the ",
                                       Texture::kMostPixels, " that a texture may have"));
  }
  Bytes pixels(width * height * kBytesPerPixel);
  // Decoding goes to a local buffer. If it throws, the fields below are not reached and the
  // texture keeps its old image.
  decode(pixels);
  texture.width = static_cast<int>(width);
  texture.height = static_cast<int>(height);
  texture.pixels = std::move(pixels);
}

void LoadPng(Texture& texture, ByteView image) {
  png_image png{.version = PNG_IMAGE_VERSION};
  // Frees libpng's read state on every way out, including a throw from Fill. It is declared after
  // `png` so that it is destroyed before it.
  const std::unique_ptr<png_image, decltype(&png_image_free)> end_of_read(&png, &png_image_free);
  if (!png_image_begin_read_from_memory(&png, image.data(), image.size())) throw Malformed("PNG", png.message);
  // The output format has to be set between the two read calls; libpng then converts palette, grey
  // and opaque images to RGBA itself.
  png.format = PNG_FORMAT_RGBA;
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // or 16-bit samples without a gamma chunk would be taken for linear
  Fill(texture, png.width, png.height, [&](Bytes& pixels) {
    // A row stride of 0 means tightly packed rows, which is the layout that Fill's buffer has.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) throw Malformed("PNG", png.message);
  });
}

void LoadJpeg(Texture& texture, ByteView image) {
  const std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), &tjDestroy);
  // A lambda, so that the decoder's message is fetched when a call has failed and not before.
  const auto error = [&decoder] { return Malformed("JPEG", tjGetErrorStr2(decoder.get())); };
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colour_space = 0;
  if (tjDecompressHeader3(decoder.get(), image.data(), image.size(), &width, &height, &subsampling, &colour_space) !=
      0) {
    throw error();
  }
  // TurboJPEG cannot convert these colour spaces to RGBA, so they are refused by name before any
  // buffer is made.
  if (colour_space == TJCS_CMYK || colour_space == TJCS_YCCK) {
    throw std::invalid_argument("the JPEG image has CMYK colours, and only RGB and grey ones are read");
  }
  Fill(texture, width, height, [&](Bytes& pixels) {
    // The 0 is the pitch, meaning packed rows. TJFLAG_LIMITSCANS makes a progressive image with an
    // excessive number of scans fail, where it could otherwise take very long to decode.
    if (tjDecompress2(decoder.get(), image.data(), image.size(), pixels.data(), width, 0, height, TJPF_RGBA,
                      TJFLAG_LIMITSCANS) != 0) {
      throw error();
    }
  });
}

void LoadWebpImage(Texture& texture, ByteView image) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(image.data(), image.size(), &width, &height)) throw Malformed("WebP", "its header is not valid");
  Fill(texture, width, height, [&](Bytes& pixels) {
    // The stride is in bytes: an image 100 pixels wide has rows of 400.
    if (!WebPDecodeRGBAInto(image.data(), image.size(), pixels.data(), pixels.size(), width * kBytesPerPixel)) {
      throw Malformed("WebP", "its pixels do not decode");
    }
  });
}

// Whether the image, of one of `kinds`, was taken.
bool LoadIf(Texture& texture, ByteView image, std::initializer_list<Kind> kinds) {
  // An image of another kind is turned down before any decoding, even if Load could read it.
  if (std::ranges::find(kinds, KindOf(image)) == kinds.end()) return false;
  // std::invalid_argument alone becomes false; running out of memory still reaches the caller as
  // std::bad_alloc.
  try {
    texture.Load(image);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

void Texture::Load(ByteView image) {
  switch (KindOf(image)) {
    case Kind::kPng:
      return LoadPng(*this, image);
    case Kind::kJpeg:
      return LoadJpeg(*this, image);
    case Kind::kWebp:
      return LoadWebpImage(*this, image);
    case Kind::kOther:
      break;
  }
  throw std::invalid_argument("not a PNG, JPEG or WebP image");
}

bool Texture::LoadWebp(ByteView image) { return LoadIf(*this, image, {Kind::kWebp}); }

bool Texture::LoadPngOrJpeg(ByteView image) { return LoadIf(*this, image, {Kind::kPng, Kind::kJpeg}); }

}  // namespace storyshell
