/*
 * Turns resource bytes into textures, audio clips and texts, and checks what comes out for good
 * and for damaged input. The type name of a resource decides which getter accepts it and how
 * failure shows: null, a one-pixel texture or an exception. The last test covers the time stamp of
 * tidy-array goods.
 */
#include "datastore/models.h"

#include "datastore/game_resource.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

// Two pixels side by side: red and blue, or for the JPEG both grey.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";
constexpr const char* kWebp = "UklGRh4AAABXRUJQVlA4TBEAAAAvAQAAAA8Q87//8x8OMqL/AQA=";
constexpr const char* kJpeg =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAP////////////////////////////////////////////////////////////////////////////////"
    "//////wAALCAABAAIBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAAAP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AP//Z";
// Claims 100,000 by 100,000 pixels.
constexpr const char* kHugePng =
    "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAIAAAAnMJyfAAAACUlEQVR4nGMAAAABAAFe/335AAAAAElFTkSuQmCC";

class Models : public EngineTest {
 protected:
  static GameResource Resource(const char* type, const char* base64) {
    // Going through JSON has the bytes decoded from Base64; the tests that build a GameResource
    // directly pass raw bytes.
    return FromJson<GameResource>({{"type", type}, {"bytes", base64}});
  }
};

TEST_F(Models, ImagesDecode) {
  // Four bytes per pixel, red, green, blue, alpha, from left to right.
  const Bytes red_and_blue{255, 0, 0, 255, 0, 0, 255, 255};
  EXPECT_EQ(Resource("Texture2DWebp", kWebp).GetTexture2D()->pixels, red_and_blue);
  EXPECT_EQ(Resource("Texture2DBone", kPng).GetTexture2D()->pixels, red_and_blue);
  // The same type name takes PNG and JPEG, so the format is not told by the name.
  const auto jpeg = Resource("Texture2DBone", kJpeg).GetTexture2D();
  EXPECT_EQ(jpeg->width, 2);
  EXPECT_THAT(jpeg->pixels, ElementsAre(128, 128, 128, 255, 128, 128, 128, 255));
  EXPECT_EQ(Resource("TextAsset", kPng).GetTexture2D(), nullptr);
}

TEST_F(Models, UndecodableImagesGiveNullOrOnePixel) {
  for (const char* image : {"", kPng, kWebp, kJpeg, kHugePng}) {
    Bytes bytes = DecodeBase64(image);
    // Cutting to two thirds breaks the images. The huge PNG stays whole because its claimed size
    // is what must be refused. The comparison is of pointers, which works as the list holds the
    // constants themselves.
    if (image != kHugePng) bytes.resize(bytes.size() * 2 / 3);
    EXPECT_EQ((GameResource{"Texture2DWebp", bytes}.GetTexture2D()), nullptr);
    EXPECT_EQ((GameResource{"Texture2DBone", bytes}.GetTexture2D()->width), 1);
  }
}

TEST_F(Models, AudioIsWholeFloatSamples) {
  // Little-endian floats: 0x3F800000 is 1.0 and 0xC0000000 is -2.0. Two samples over two channels
  // make one per channel.
  const Bytes one_and_minus_two{0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0};
  const auto clip = GameResource{"AudioClip", one_and_minus_two, 44100, 2}.GetAudioClip();
  EXPECT_THAT(clip->samples(), ElementsAre(1.0F, -2.0F));
  EXPECT_EQ(clip->samples_per_channel(), 1);
  // No channels, 7 bytes that are no multiple of 4, and no bytes at all.
  for (const GameResource& bad :
       {GameResource{"AudioClip", one_and_minus_two, 44100, 0}, GameResource{"AudioClip", Bytes(7), 44100, 1},
        GameResource{"AudioClip", {}, 44100, 1}}) {
    EXPECT_THROW(bad.GetAudioClip(), std::invalid_argument);
  }
}

TEST_F(Models, TextNeedsBytes) {
  EXPECT_EQ(Resource("TextAsset", "5rGJ").GetTextAsset()->text(), "汉");
  EXPECT_EQ(Resource("TextAsset", "").GetTextAsset(), nullptr);
  EXPECT_THAT(log->errors(), ElementsAre("Byte array is null or empty."));
}

TEST_F(Models, OnlyGoodsOfValueOneAreStamped) {
  TidyArrays arrays;
  EXPECT_EQ(arrays.GetArraysGoodsById(4), nullptr);
  // Without a goods list a lookup gives null but an addition throws; emplace creates the list
  // first.
  EXPECT_THROW(arrays.AddGoodsToArrays(4, 1), std::logic_error);
  arrays.goods.emplace();
  arrays.AddGoodsToArrays(4, 1);
  arrays.AddGoodsToArrays(5, 2);
  // The stamp counts 100 ns ticks from the start of year 1: 738,949 days and 8 hours.
  EXPECT_EQ(arrays.GetArraysGoodsById(4)->updateTime, 638452224000000000);  // 2024-03-05 08:00
  EXPECT_EQ(arrays.GetArraysGoodsById(5)->updateTime, 0);
}

}  // namespace
}  // namespace storyshell
