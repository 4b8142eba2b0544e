#pragma once

#include "platform/assets/asset.h"
#include "platform/bytes.h"

namespace storyshell {

// An image in the sRGB colour space, without mipmaps. A new one is a single white pixel.
struct Texture : Asset {
  // Takes the size and the pixels of a PNG, JPEG or WebP image. Bytes that do not decode, or that claim more pixels
  // than kMostPixels, leave the texture as it was and throw std::invalid_argument, giving the reason. Any thread.
  void Load(ByteView image);
  // The same for one kind or two, but false in place of the error.
  bool LoadWebp(ByteView image);
  bool LoadPngOrJpeg(ByteView image);

  static constexpr std::size_t kMostPixels = std::size_t{8192} * 8192;

  int width = 1;
  int height = 1;
  Bytes pixels{255, 255, 255, 255};  // RGBA, top row first
  bool readable = true;              // if not, a renderer may drop `pixels` once it has uploaded them
};

}  // namespace storyshell
