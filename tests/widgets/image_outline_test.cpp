/*
 * Checks an outline that grows the triangles of a graphic and gives the graphic a material of its
 * own. The fixture's settings only name the shader; it exists once AddWithShader registers it, and
 * a test that skips this sees the outline without one. Geometry is compared through Rebuilt, while
 * colour and width are set on the outline and looked up in the material after a frame.
 */
#include "platform/render/shaders.h"
#include "platform/ui/canvas.h"
#include "tests/widgets/effect_test.h"
#include "widgets/effects/image_solid_color_outline.h"

namespace storyshell::OrlwinWorkSpace {
namespace {

class ImageOutline : public EffectTest {
 protected:
  ImageOutline() : EffectTest({.settings{.outline_shader = "outline"}}) {}

  Handle<ImageSolidColorOutline> AddWithShader() {
    Shaders::Current().Register("outline");
    return Add<ImageSolidColorOutline>();
  }
};

// x, y, u and v.
using Corner = std::array<float, 4>;

TriangleList Vertices(const std::vector<Corner>& corners) {
  TriangleList vertices;
  for (const auto& [x, y, u, v] : corners) vertices.push_back({.position{x, y, 7}, .uv0{u, v, 8, 9}});
  return vertices;
}

// In the second case the centre is (4, 2), so the corner (0, 0) moves to (-2, -2). The texture
// spans 1 over 8 units of width and 1 over 4 of height, hence u falls by 2 / 8 = 0.25 and v by 2 /
// 4 = 0.5. Without height there is nothing to divide by, and v stays as given.
TEST_F(ImageOutline, GrowsEachTriangleWithItsTextureAndRecordsTheFormerRectangle) {
  const struct {
    const char* name;
    int width;
    std::vector<Corner> before;
    std::vector<Corner> after;
  } cases[] = {
      {"no width", 0, {{0, 0, 0, 0}, {0, 4, 0, 1}, {8, 4, 1, 1}}, {{0, 0, 0, 0}, {0, 4, 0, 1}, {8, 4, 1, 1}}},
      {"up, then right",
       2,
       {{0, 0, 0, 0}, {0, 4, 0, 1}, {8, 4, 1, 1}},
       {{-2, -2, -0.25, -0.5}, {-2, 6, -0.25, 1.5}, {10, 6, 1.25, 1.5}}},
      {"left, then down",
       2,
       {{8, 4, 1, 1}, {0, 4, 0, 1}, {0, 0, 0, 0}},
       {{10, 6, 1.25, 1.5}, {-2, 6, -0.25, 1.5}, {-2, -2, -0.25, -0.5}}},
      {"no height",
       2,
       {{0, 0, 0, 0}, {0, 0, 0, 1}, {8, 0, 1, 1}},
       {{-2, -2, -0.25, 0}, {-2, -2, -0.25, 1}, {10, -2, 1.25, 1}}},
  };
  const auto outline = AddWithShader();
  for (const auto& [name, width, before, after] : cases) {
    outline->OutlineWidth = width;
    TriangleList given = Vertices(before);
    TriangleList expected = Vertices(after);
    // uv2 takes the greatest former u and v; uv1 takes the least, which is (0, 0) here and needs
    // no setting.
    for (Vertex& vertex : expected) vertex.uv2 = {1, 1, 0, 0};
    for (TriangleList* list : {&given, &expected}) list->insert(list->end(), 2, At(3, 3));  // no whole triangle
    EXPECT_EQ(Rebuilt(given), expected) << name;
  }

  // Of two equally level edges, the second is the X edge.
  outline->OutlineWidth = 5;
  // Both edges are 5 long and gain 0.5 in u, so 5 to the left and 5 down take off 0.5 each: 0 -
  // 0.5 - 0.5 = -1.
  EXPECT_NEAR(Rebuilt(Vertices({{0, 0, 0, 0}, {3, 4, 0.5, 1}, {6, 0, 1, 0}})).at(0).uv0.x, -1, 1e-6);

  const TriangleList part = Vertices({{0, 0, 0.25, 0.5}, {0, 4, 0.25, 0.75}, {8, 4, 0.5, 0.75}});
  EXPECT_EQ(Rebuilt(part).at(2).uv1, glm::vec4(0.25, 0.5, 0, 0));
  outline->SetEnabled(false);
  EXPECT_EQ(Rebuilt(part), part);
}

TEST_F(ImageOutline, KeepsAMaterialOfItsOwnUpToDateWhileEnabled) {
  Canvas::Current().extra_channels = 8;
  const auto outline = AddWithShader();
  // Holding this reference keeps the old material alive, so the one made on re-enabling cannot
  // share its address by chance.
  const std::shared_ptr<Material> material = graphic->material;
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shader, "outline");
  EXPECT_EQ(material->colors.at("_OutlineColor"), kWhite);
  EXPECT_EQ(Canvas::Current().extra_channels, 8 + 1 + 2);

  EXPECT_TRUE(CausesRebuild([&] { outline->OutlineColor = {1, 0, 0, 1}; }));
  EXPECT_FALSE(CausesRebuild([&] { outline->OutlineColor = {1, 1e-6F, 0, 1}; }));
  EXPECT_EQ(material->colors.at("_OutlineColor"), Color(1, 0, 0, 1));
  EXPECT_TRUE(CausesRebuild([&] { outline->OutlineWidth = 3; }));
  EXPECT_EQ(material->integers.at("_OutlineWidth"), 3);

  outline->SetEnabled(false);
  EXPECT_FALSE(graphic->material);
  outline->SetEnabled(true);
  EXPECT_TRUE(graphic->material && graphic->material != material);
  outline->Destroy();
  EXPECT_FALSE(graphic->material);
}

TEST_F(ImageOutline, TakesAChannelThatIsNotFiniteAsZero) {
  AddWithShader()->OutlineColor = {NAN, INFINITY, 1, 1};
  // NaN is unequal to itself, so comparing the raw colour would find a change in each frame.
  EXPECT_FALSE(CausesRebuild([] {}));
  EXPECT_EQ(graphic->material->colors.at("_OutlineColor"), Color(0, 0, 1, 1));
}

TEST_F(ImageOutline, WithoutItsShaderLogsOnceAndLeavesTheMaterialAlone) {
  const auto own = graphic->material = std::make_shared<Material>();
  const auto outline = Add<ImageSolidColorOutline>();
  outline->OutlineWidth = 2;
  Advance(3 * kFrame);
  outline->Destroy();
  EXPECT_EQ(log->text(), "the outline shader \"outline\" was not found\n");
  EXPECT_EQ(graphic->material, own);
  EXPECT_THAT(own->integers, IsEmpty());
}

TEST_F(ImageOutline, MayOutliveItsGraphic) {
  const auto outline = AddWithShader();
  graphic->Destroy();
  Frame();
  outline->Destroy();
  EXPECT_EQ(log->text(), "");
}

}  // namespace
}  // namespace storyshell::OrlwinWorkSpace
