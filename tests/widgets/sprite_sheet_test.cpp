/*
 * Runs a sheet of sprite tiles on a scene object: it loads a material, builds a quad, moves the
 * texture offset from tile to tile and at last destroys the object. The fixture fills in the
 * settings; a test adjusts them before Start, which adds the component, waits for the load and
 * runs the first frame. From then on the lengths of the frames decide which tile shows and when
 * the object ends.
 */
#include "bootstrap/resource_manager.h"
#include "tests/support/engine_test.h"
#include "tests/support/packages.h"
#include "widgets/kw_sprite_sheet.h"

namespace storyshell {
namespace {

constexpr char kPath[] = "fx/sheet.material";
constexpr Duration kOneTile = 62'500us;

// A 4 by 4 sheet that takes one second.
class SpriteSheet : public EngineTest {
 protected:
  SpriteSheet() {
    InstallDefaultPackage(*this, {{kPath, R"({"shader": "Sprite"})"}});
    sheet->spriteSheetMaterialStr = kPath;
    sheet->uvAnimationTileX = sheet->uvAnimationTileY = 4;
    sheet->spriteCount = sheet->framesPerSecond = 16;
  }

  // Adds the sheet and runs it up to its first tile. No game time passes.
  void Start() {
    object->AddComponent(sheet);
    // The renderer appears only once the load is over, which takes real time and not game time.
    SpinUntil([this] { return static_cast<bool>(renderer = object->GetComponent<MeshRenderer>()); });
    Frame();
  }

  const Material::TextureSlot& Slot() const { return renderer->material->textures.at("_MainTex"); }
  // Reverses the offset: columns run right in steps of 0.25, rows run down from 0.75. For (0, 0.5)
  // it gives 0 * 4 + 0.25 * 16 = 4, the first tile of the second row.
  int Tile() const { return static_cast<int>(Slot().offset.x * 4 + (0.75F - Slot().offset.y) * 16); }

  std::shared_ptr<KWSpriteSheet> sheet = std::make_shared<KWSpriteSheet>();
  Handle<SceneObject> object = scene().CreateObject("spark");
  Handle<MeshRenderer> renderer;
};

TEST_F(SpriteSheet, BuildsAQuadThatGrowsAndShowsTheTileOfTheMoment) {
  sheet->speedGrowing = 10;
  Start();
  const Mesh& quad = *object->GetComponent<MeshFilter>()->mesh;
  EXPECT_THAT(quad.normals, AllOf(SizeIs(4), Each(glm::vec3(0, 0, -1))));
  EXPECT_FALSE(renderer->casts_shadows || renderer->receives_shadows);
  EXPECT_EQ(renderer->material->shader, "Sprite");

  Frame(300ms);
  EXPECT_TRUE(renderer->enabled());
  // 300 ms / 62.5 ms = 4.8, so tile 4 shows; the growth below is 800 + 10 * 0.3 = 803.
  EXPECT_EQ(Slot().offset, glm::vec2(0, 0.5));
  EXPECT_EQ(Slot().scale, glm::vec2(0.25, 0.25));
  EXPECT_EQ(object->local_scale, glm::vec3(803));
  EXPECT_THAT(Await(ResourceManager::instance().LoadAsset<Material>(kPath))->textures, IsEmpty())
      << "other sheets share the loaded material";
}

TEST_F(SpriteSheet, AOneShotEndsWhenAFrameLandsExactlyOnItsCount) {
  sheet->spriteCount = 10;
  Start();
  for (int tile = 0; tile < 10; ++tile, Frame(kOneTile)) EXPECT_EQ(Tile(), tile);
  EXPECT_FALSE(object);
}

TEST_F(SpriteSheet, ALoopRunsOverTheWholeSheetUnlessAFrameLandsExactlyOnItsCount) {
  sheet->spriteCount = 10;
  sheet->isOneShot = false;
  Start();
  Frame(10 * kOneTile);
  EXPECT_EQ(Tile(), 0);
  // Half a tile keeps later frames off the exact count: the time goes from 9.5 to 10.5 tiles, the
  // restart at 10 is missed, and tiles 10 to 15 show as well.
  Frame(kOneTile / 2);
  for (int tile = 0; tile < 40; ++tile, Frame(kOneTile)) EXPECT_EQ(Tile(), tile % 16);
}

TEST_F(SpriteSheet, StaysHiddenUntilItsSoundIsOver) {
  Start();
  const Handle<AudioSource> sound = object->AddComponent<AudioSource>();
  // 20 samples at 10 a second last 2 s, twice as long as the tiles.
  sound->clip = std::make_shared<AudioClip>(Bytes(20 * sizeof(float)), /*channels=*/1, /*sample_rate=*/10);
  sound->Play();
  Advance(1990ms);
  EXPECT_FALSE(renderer->enabled());
  Frame(10ms);
  EXPECT_FALSE(object);
}

TEST_F(SpriteSheet, TakesSettingsThatAreNotFiniteAsZero) {
  sheet->addLightEffect = true;
  sheet->size.x = sheet->speedGrowing = sheet->lightFadeSpeed = sheet->lightRange = INFINITY;
  sheet->lightColor = {NAN, 1, -INFINITY, 1};
  Start();
  EXPECT_EQ(object->local_scale, glm::vec3(0, 800, 800));
  EXPECT_EQ(object->GetComponent<Light>()->intensity, 1);
  EXPECT_EQ(object->GetComponent<Light>()->range, 0);
  EXPECT_EQ(object->GetComponent<Light>()->color, Color(0, 1, 0, 1));

  sheet->isOneShot = false;
  // Two seconds times FLT_MAX exceed the range of a float, so the results have to be limited.
  // Looping keeps the object in place meanwhile.
  sheet->speedGrowing = FLT_MAX;
  sheet->lightFadeSpeed = -FLT_MAX;
  Frame(2s);
  EXPECT_TRUE(std::isfinite(object->local_scale.y) && std::isfinite(object->GetComponent<Light>()->intensity));
}

TEST_F(SpriteSheet, StaysUntilItsLightHasFaded) {
  sheet->addLightEffect = true;
  sheet->lightColor = {1, 0, 0, 1};
  sheet->lightRange = 3;
  sheet->lightFadeSpeed = 0.5F;
  Start();
  const Handle<Light> light = object->GetComponent<Light>();
  EXPECT_EQ(std::pair(light->color, light->range), std::pair(Color(1, 0, 0, 1), 3.0F));
  Advance(500ms, kOneTile);
  // 1 - 0.5 * 0.5 = 0.75. A step of 1 / 16 s is exact in binary, which permits the exact
  // comparison.
  EXPECT_EQ(light->intensity, 0.75F);
  Advance(1500ms, kOneTile);
  EXPECT_EQ(light->intensity, 0);
  Frame();
  EXPECT_FALSE(object);
}

TEST_F(SpriteSheet, WithoutAMaterialOrTilesShowsNothingAndEndsOnTime) {
  auto untiled = std::make_shared<KWSpriteSheet>();
  untiled->spriteSheetMaterialStr = kPath;
  untiled->spriteCount = untiled->framesPerSecond = 16;
  sheet->spriteSheetMaterialStr = "absent.material";
  // The list holds copies of both pointers, so the body may assign to sheet.
  for (const auto& each : {std::shared_ptr(sheet), untiled}) {
    sheet = each;
    object = scene().CreateObject("spark");
    Start();
    Frame(15 * kOneTile);
    EXPECT_FALSE(renderer->enabled());
    Frame(kOneTile);
    EXPECT_FALSE(object);
  }
}

TEST_F(SpriteSheet, AFailedLoadLeavesTheObjectWithoutAQuad) {
  std::filesystem::remove_all(engine().settings().shipped_folder);
  object->AddComponent(sheet);
  SpinUntil([this] { return !log->exceptions().empty(); });
  Advance(2s);
  EXPECT_THAT(object->GetComponents<Component>(), SizeIs(1));
  EXPECT_THAT(log->exceptions(), SizeIs(1));
}

TEST_F(SpriteSheet, DestroyedWhileLoadingBuildsNothing) {
  // The exchange gives up the fixture's own reference, so the fixture does not keep the destroyed
  // sheet alive.
  object->AddComponent(std::exchange(sheet, nullptr))->Destroy();
  // Waiting for the same asset, and then for a frame, gives a late completion its chance to build
  // something.
  AwaitThreads(ResourceManager::instance().LoadAsset<Material>(kPath));
  Frame();
  EXPECT_THAT(object->GetComponents<Component>(), IsEmpty());
  EXPECT_EQ(log->text(), "");
}

}  // namespace
}  // namespace storyshell
