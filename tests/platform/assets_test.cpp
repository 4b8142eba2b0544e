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

const std::string kRedPixel(AsText(
    DecodeBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC")));

// Two channels at 8000 Hz, with a chunk of odd length ahead of the samples.
std::string Wav(char encoding, char bits, const std::string& samples) {
  return "RIFF\0\0\0\0WAVEfmt \x10\0\0\0"s + encoding + "\0\x02\0\x40\x1F\0\0\0\0\0\0\0\0"s + bits +
         "\0note\x01\0\0\0x\0data"s + static_cast<char>(samples.size()) + "\0\0\0"s + samples;
}

class PackagedAssets : public EngineTest {
 protected:
  template <class T>
  std::shared_ptr<T> Load(const std::string& location) {
    return AwaitThreads(AssetOfType<T>(PackageManager::instance().Load(location)));
  }
};

TEST_F(PackagedAssets, LoadAsTheTypeThatTheirExtensionNames) {
  InstallDefaultPackage(*this, {{"lines/intro.txt", "你好"},
                                {"red.PNG", kRedPixel},
                                {"short.wav", Wav(1, 16, "\0\x40\0\x80"s)},
                                {"float.wav", Wav(3, 32, "\0\0\0\x3F\0\0\x80\xBF"s)},
                                {"door.template", R"({"active": false, "scale": [1, 2, 3], "components": ["Door"]})"},
                                {"wall.material", R"({"shader": "Lit", "colors": {"_Tint": [1, 0.5, 0, 1]},
                                  "integers": {"_Cull": 2},
                                  "textures": {"_Main": {"texture": "red.PNG", "scale": [2, 4]}, "_Mask": {}}})"}});

  EXPECT_EQ(Load<TextAsset>("lines/intro.txt")->text(), "你好");
  EXPECT_EQ(Load<TextAsset>("lines/intro.txt")->name, "intro.txt");
  EXPECT_THAT(Load<Texture>("red.PNG")->pixels, ElementsAre(255, 0, 0, 255));
  for (const char* location : {"short.wav", "float.wav"}) {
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
  EXPECT_EQ(wall->textures.at("_Main").texture, Load<Texture>("red.PNG"));
  EXPECT_EQ(wall->textures.at("_Main").scale, glm::vec2(2, 4));
  EXPECT_EQ(wall->textures.at("_Mask").texture, nullptr);

  EXPECT_EQ(Load<Texture>("wall.material"), nullptr);
  EXPECT_EQ(Load<TextAsset>("absent"), nullptr);
}

TEST_F(PackagedAssets, AreUnloadedOnlyWhenNothingHoldsThem) {
  InstallDefaultPackage(*this,
                        {{"a.png", kRedPixel}, {"z.material", R"({"textures": {"_Main": {"texture": "a.png"}}})"}});
  auto material = Load<Material>("z.material");
  const std::weak_ptr texture = Load<Texture>("a.png");
  PackageManager::instance().UnloadUnusedAssets();
  EXPECT_EQ(Load<Material>("z.material"), material);

  material.reset();
  EXPECT_FALSE(texture.expired());
  PackageManager::instance().UnloadUnusedAssets();
  EXPECT_TRUE(texture.expired());
  EXPECT_NE(Load<Material>("z.material")->textures.at("_Main").texture, nullptr);
}

TEST(AssetFormats, ASixteenBitPngWithoutAGammaChunkKeepsItsColours) {
  Texture texture;
  ASSERT_TRUE(texture.LoadPngOrJpeg(DecodeBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABEAIAAADA54+dAAAAD0lEQVR4nGNoaHBwUFAAAAenAcGL/lY8AAAAAElFTkSuQmCC")));
  EXPECT_THAT(texture.pixels, ElementsAre(128, 64, 32, 255));
}

TEST(AssetFormats, MalformedContentIsRefusedByName) {
  const std::string sound = Wav(1, 16, "abcd");
  for (const auto& [location, content] : PackageFiles{
           {"cut.png", kRedPixel.substr(0, 40)},
           {"cut.wav", sound.substr(0, sound.size() - 1)},
           {"eight-bit.wav", Wav(1, 8, "ab")},
           {"empty.wav", ""},
           {"short-colour.material", R"({"colors": {"_Tint": [1, 1]}})"},
           {"loop.material", R"({"textures": {"_Main": {"texture": "loop.material"}}})"},
           {"list.template", "[]"},
       }) {
    EXPECT_THAT(ErrorOf([&] { DecodeAsset(location, ToBytes(content)); }), HasSubstr(location + "\" is malformed"));
  }
}

}  // namespace
}  // namespace storyshell
