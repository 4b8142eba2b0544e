/*
 * Checks how packaged files become typed assets, when those are unloaded, and how malformed
 * content is refused. Small sound and image files are put together in memory, installed as a
 * package and loaded through PackageManager, or given straight to the decoding functions.
 * Materials matter twice: they refer to textures by location, and they keep those textures alive.
 */
#include "platform/assets/asset_formats.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/material.h"
#include "platform/assets/object_template.h"
#include "platform/assets/text_asset.h"
#include "platform/crypto/base64.h"
#include "platform/packages/package_manager.h"
#include "tests/support/engine_test.h"
#include "tests/support/packages.h"

namespace storyshell {
namespace {

using namespace std::string_literals;

// A PNG of one pixel, which decodes to 255, 0, 0, 255.
const std::string kRedPixel(AsText(
    DecodeBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC")));

// Two channels at 8000 Hz, with a chunk of odd length ahead of the samples.
std::string Wav(char encoding, char bits, const std::string& samples) {
  // The s suffix is essential: without it each literal would end at its first zero byte. The RIFF
  // size, byte rate and block size are left at 0, so decoding must not depend on them. Chunks are
  // padded to even length, hence the zero after the one-byte note. The length of samples is
  // written as a single byte and must stay below 256.
  return "RIFF\0\0\0\0WAVEfmt \x10\0\0\0"s + encoding + "\0\x02\0\x40\x1F\0\0\0\0\0\0\0\0"s + bits +
         "\0note\x01\0\0\0x\0data"s + static_cast<char>(samples.size()) + "\0\0\0"s + samples;
}

// The same in the extensible format, whose sub-format gives the encoding.
std::string ExtensibleWav(char encoding, char bits, const std::string& samples) {
  // Here the fmt chunk has 40 bytes (0x28) and the format tag 0xFFFE. The encoding moves to the
  // start of the 16-byte sub-format, whose remaining bytes are fixed by the format.
  return "RIFF\0\0\0\0WAVEfmt \x28\0\0\0\xFE\xFF\x02\0\x40\x1F\0\0\0\0\0\0\0\0"s + bits + "\0\x16\0"s + bits +
         "\0\x03\0\0\0"s + encoding + "\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s + "data"s +
         static_cast<char>(samples.size()) + "\0\0\0"s + samples;
}

// One pixel, in CMYK colours.
const std::string kCmykJpeg(
    AsText(DecodeBase64("/9j/7gAOQWRvYmUAZAAAAAAC/"
                        "9sAQwADAgIDAgIDAwMDBAMDBAUIBQUEBAUKBwcGCAwKDAwLCgsLDQ4SEA0OEQ4LCxAWEBETFBUVFQwPFxgWFBgSFBUU"
                        "/9sAQwEDBAQFBAUJBQUJFA0LDRQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU/"
                        "8AAFAgAAQABBAERAAIRAQMRAQQR"
                        "AP/EAB8AAAEFAQEBAQEBAAAAAAAAAAABAgMEBQYHCAkKC//"
                        "EALUQAAIBAwMCBAMFBQQEAAABfQECAwAEEQUSITFBBhNRYQcicRQygZGhCCNCscEVUtHw"
                        "JDNicoIJChYXGBkaJSYnKCkqNDU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6g4SFhoeIiYqSk5SVlp"
                        "eYmZqio6Slpqeoqaqys7S1"
                        "tre4ubrCw8TFxsfIycrS09TV1tfY2drh4uPk5ebn6Onq8fLz9PX29/j5+v/"
                        "EAB8BAAMBAQEBAQEBAQEAAAAAAAABAgMEBQYHCAkKC//EALURAAIBAgQE"
                        "AwQHBQQEAAECdwABAgMRBAUhMQYSQVEHYXETIjKBCBRCkaGxwQkjM1LwFWJy0QoWJDThJfEXGBkaJicoKSo1Njc4OTpDRE"
                        "VGR0hJSlNUVVZXWFlaY2Rl"
                        "ZmdoaWpzdHV2d3h5eoKDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uLj5O"
                        "Xm5+jp6vLz9PX29/j5+v/a"
                        "AA4EAQACEQMRBAAAPwD50r8MP9Uz8qq//9k=")));

// One RGB pixel whose header claims 9000 × 9000.
std::string OversizedJpeg() {
  std::string image(AsText(DecodeBase64(
      "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYU"
      "GBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBT/wAARCAABAAED"
      "AREAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKB"
      "kaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZ"
      "mqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQF"
      "BgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5"
      "OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX"
      "2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwD50r8MP9Uz/9k=")));
  // Overwrites height and width in the frame header with 0x2328, which is 9000. The image data
  // still holds one pixel, so the size has to be judged from the header.
  image.replace(163, 4, "\x23\x28\x23\x28");
  return image;
}

class PackagedAssets : public EngineTest {
 protected:
  // Gives null both for a missing asset and for one of another type.
  template <class T>
  std::shared_ptr<T> Load(const std::string& location) {
    return AwaitThreads(AssetOfType<T>(PackageManager::instance().Load(location)));
  }
};

TEST_F(PackagedAssets, LoadAsTheTypeThatTheirExtensionNames) {
  // The upper-case extension of red.PNG must work as well. All four sounds hold one sample for
  // each of two channels, 0.5 and -1: as 16-bit integers 0x4000 is 16384 / 32768 = 0.5 and 0x8000
  // is -32768 / 32768 = -1, as floats they are 0x3F000000 and 0xBF800000. Bytes are little-endian.
  InstallDefaultPackage(*this, {{"lines/intro.txt", "你好"},
                                {"red.PNG", kRedPixel},
                                {"short.wav", Wav(1, 16, "\0\x40\0\x80"s)},
                                {"float.wav", Wav(3, 32, "\0\0\0\x3F\0\0\x80\xBF"s)},
                                {"short-extensible.wav", ExtensibleWav(1, 16, "\0\x40\0\x80"s)},
                                {"float-extensible.wav", ExtensibleWav(3, 32, "\0\0\0\x3F\0\0\x80\xBF"s)},
                                {"door.template", R"({"active": false, "scale": [1, 2, 3], "components": ["Door"]})"},
                                {"wall.material", R"({"shader": "Lit", "colors": {"_Tint": [1, 0.5, 0, 1]},
                                  "integers": {"_Cull": 2},
                                  "textures": {"_Main": {"texture": "red.PNG", "scale": [2, 4]}, "_Mask": {}}})"}});

  EXPECT_EQ(Load<TextAsset>("lines/intro.txt")->text(), "你好");
  // The name is the last part of the location, without the folder.
  EXPECT_EQ(Load<TextAsset>("lines/intro.txt")->name, "intro.txt");
  EXPECT_THAT(Load<Texture>("red.PNG")->pixels, ElementsAre(255, 0, 0, 255));
  for (const char* location : {"short.wav", "float.wav", "short-extensible.wav", "float-extensible.wav"}) {
    const auto clip = Load<AudioClip>(location);
    EXPECT_THAT(clip->samples(), ElementsAre(0.5F, -1.0F));
    EXPECT_EQ(std::pair(clip->channels(), clip->sample_rate()), std::pair(2, 8000));
  }
  const auto door = Load<ObjectTemplate>("door.template");
  EXPECT_FALSE(door->active);
  EXPECT_EQ(door->local_scale, glm::vec3(1, 2, 3));
  EXPECT_THAT(door->components, ElementsAre("Door"));
  const auto wall = Load<Material>("wall.material");
  EXPECT_EQ(wall->shader, "Lit");
  EXPECT_EQ(wall->colors.at("_Tint"), Color(1, 0.5, 0, 1));
  EXPECT_EQ(wall->integers.at("_Cull"), 2);
  // Compares pointers: the material shares the texture object that a direct load returns.
  EXPECT_EQ(wall->textures.at("_Main").texture, Load<Texture>("red.PNG"));
  EXPECT_EQ(wall->textures.at("_Main").scale, glm::vec2(2, 4));
  // A slot that names no texture is kept, with a null texture.
  EXPECT_EQ(wall->textures.at("_Mask").texture, nullptr);

  EXPECT_EQ(Load<Texture>("wall.material"), nullptr);
  EXPECT_EQ(Load<TextAsset>("absent"), nullptr);
}

TEST_F(PackagedAssets, AreUnloadedOnlyWhenNothingHoldsThem) {
  // The texture's name sorts before the material's. A single pass in name order would find it
  // still held by the material, so unloading has to cope with that.
  InstallDefaultPackage(*this,
                        {{"a.png", kRedPixel}, {"z.material", R"({"textures": {"_Main": {"texture": "a.png"}}})"}});
  auto material = Load<Material>("z.material");
  // Held weakly, so that from here on the test itself keeps only the material alive.
  const std::weak_ptr texture = Load<Texture>("a.png");
  PackageManager::instance().UnloadUnusedAssets();
  EXPECT_EQ(Load<Material>("z.material"), material);

  // Dropping the last handle unloads nothing by itself, as the next check shows. That takes a call
  // of UnloadUnusedAssets, and one call must remove the material and the texture it held.
  material.reset();
  EXPECT_FALSE(texture.expired());
  PackageManager::instance().UnloadUnusedAssets();
  EXPECT_TRUE(texture.expired());
  // Unloaded assets can be loaded again, references included.
  EXPECT_NE(Load<Material>("z.material")->textures.at("_Main").texture, nullptr);
}

TEST(AssetFormats, ASixteenBitPngWithoutAGammaChunkKeepsItsColours) {
  Texture texture;
  ASSERT_TRUE(texture.LoadPngOrJpeg(DecodeBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABEAIAAADA54+dAAAAD0lEQVR4nGNoaHBwUFAAAAenAcGL/lY8AAAAAElFTkSuQmCC")));
  // The 16-bit samples are reduced to 8 bits without any gamma correction, which would shift these
  // middle values.
  EXPECT_THAT(texture.pixels, ElementsAre(128, 64, 32, 255));
}

TEST(AssetFormats, MalformedContentIsRefusedByNameWithTheReason) {
  const std::string sound = Wav(1, 16, "abcd");
  std::string open_size = sound;
  // The file ends with the four size bytes of the data chunk and four bytes of samples, so the
  // size starts 8 bytes before the end.
  open_size.replace(open_size.size() - 8, 4, "\xFF\xFF\xFF\xFF");
  // The third text must appear in the error. For huge.jpg, 9000 × 9000 is 81,000,000 pixels, above
  // the limit of 67,108,864. cut.wav lacks one of the four sample bytes that its header announces.
  for (const auto& [location, content, reason] :
       std::initializer_list<std::tuple<std::string, std::string, std::string>>{
           {"cut.png", kRedPixel.substr(0, 40), "the PNG image is malformed"},
           {"text.jpg", "text", "not a PNG, JPEG or WebP image"},
           {"cmyk.jpg", kCmykJpeg, "CMYK colours"},
           {"huge.jpg", OversizedJpeg(), "9000 × 9000 pixels, more than the 67108864"},
           {"cut.wav", sound.substr(0, sound.size() - 1), "cut short"},
           {"no-samples.wav", sound.substr(0, sound.find("data")), "has no \"data\" chunk"},
           {"open.wav", open_size, "the size of the \"data\" chunk is left open (0xFFFFFFFF)"},
           {"eight-bit.wav", Wav(1, 8, "ab"), "neither 16-bit integers nor 32-bit floats"},
           {"eight-bit-extensible.wav", ExtensibleWav(1, 8, "ab"), "neither 16-bit integers nor 32-bit floats"},
           {"empty.wav", "", "cut short"},
           {"short-colour.material", R"({"colors": {"_Tint": [1, 1]}})", "a list of 4 numbers"},
           {"loop.material", R"({"textures": {"_Main": {"texture": "loop.material"}}})", "is not a texture"},
           {"list.template", "[]", ""},
       }) {
    // DecodeAsset and CheckAsset must both refuse the content, with the location and the same
    // reason. A change to one of them therefore has to be matched in the other.
    for (const auto& check : {std::function([&] { DecodeAsset(location, ToBytes(content)); }),
                              std::function([&] { CheckAsset(location, AsBytes(content)); })}) {
      EXPECT_THAT(ErrorOf(check), AllOf(HasSubstr(location + "\" is malformed: "), HasSubstr(reason))) << location;
    }
  }
}

}  // namespace
}  // namespace storyshell
