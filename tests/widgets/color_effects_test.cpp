/*
 * Checks how three effects rewrite vertex colours when a mesh is rebuilt: a blend, an alpha
 * gradient and a gradient over all four channels. A test adds effects, sends triangles through a
 * rebuild and compares the resulting bytes. The expected numbers pin down where values are
 * rounded, truncated or clamped, and which setter calls ask for a rebuild.
 */
#include "tests/widgets/effect_test.h"
#include "widgets/effects/blend_color.h"
#include "widgets/effects/gradient_alpha.h"
#include "widgets/effects/gradient_color.h"

namespace storyshell::OrlwinWorkSpace {
namespace {

class ColorEffects : public EffectTest {
 protected:
  std::vector<int> Alphas(TriangleList vertices) {
    std::vector<int> alphas;
    for (const Vertex& vertex : Rebuilt(std::move(vertices))) alphas.push_back(vertex.color.a);
    return alphas;
  }
};

TEST_F(ColorEffects, ChangeNothingByDefault) {
  Add<BlendColor>();
  Add<GradientAlpha>();
  Add<GradientColor>();
  TriangleList every_byte;
  for (int i = 0; i < 256; ++i) every_byte.push_back({.position{i, i % 7, 0}, .color{i, i, i, i}});
  EXPECT_EQ(Rebuilt(every_byte), every_byte);
  EXPECT_THAT(Rebuilt({}), IsEmpty());
}

TEST_F(ColorEffects, BlendingKeepsTheAlpha) {
  using enum BlendColor::BlendMode;
  // Each case starts from {255, 128, 0, 200}. Halving 128 gives 64, and 0.2 is 51 as a byte: 128 +
  // 51 = 179 and 128 - 51 = 77, while 255 + 51 stops at 255 and 0 - 51 at 0. An unknown mode
  // leaves the colour as it was.
  const struct {
    BlendColor::BlendMode mode;
    Color color;
    ColorBytes expected;
  } cases[] = {
      {Multiply, {0.5, 0.5, 0.5, 1}, {128, 64, 0, 200}},
      {Additive, {0.2, 0.2, 0.2, 1}, {255, 179, 51, 200}},
      {Subtractive, {0.2, 0.2, 0.2, 1}, {204, 77, 0, 200}},
      {Override, {1, 0, 0, 0}, {255, 0, 0, 200}},
      {BlendColor::BlendMode{9}, {0, 0, 0, 0}, {255, 128, 0, 200}},
  };
  const auto blend = Add<BlendColor>();
  for (const auto& [mode, color, expected] : cases) {
    blend->SetBlendMode(mode);
    blend->SetColor(color);
    EXPECT_EQ(Rebuilt({At(0, 0, {255, 128, 0, 200})}).at(0).color, expected) << static_cast<int>(mode);
  }
}

TEST_F(ColorEffects, AnAlphaGradientTruncatesAndMovesWithItsOffsets) {
  const auto gradient = Add<GradientAlpha>();
  gradient->SetAlphaBottom(0);
  const TriangleList diagonal{At(2, 10), At(4, 15), At(6, 20)};
  // Height 15 lies halfway between 10 and 20: 127.5 is cut to 127.
  EXPECT_THAT(Alphas(diagonal), ElementsAre(0, 127, 255));
  gradient->SetGradientOffsetVertical(0.25F);
  // A mesh without height counts as all bottom, so the offset alone decides: 0.25 of 255 is 63.75,
  // cut to 63.
  EXPECT_THAT(Alphas({At(0, 3), At(9, 3)}), ElementsAre(63, 63));
  gradient->SetGradientOffsetVertical(1);
  gradient->SetAlphaRight(0);
  // The vertical offset of 1 lifts every vertex to the top value, which leaves only the fall from
  // left to right.
  EXPECT_THAT(Alphas(diagonal), ElementsAre(255, 127, 0));
  gradient->SetGradientOffsetHorizontal(-0.5F);
  // The positions 0, 0.5 and 1 become -0.5, 0 and 0.5, and the negative one is clamped to 0.
  EXPECT_THAT(Alphas(diagonal), ElementsAre(255, 255, 127));
}

TEST_F(ColorEffects, AColorGradientRoundsAllFourChannels) {
  const auto gradient = Add<GradientColor>();
  gradient->SetColorBottom(Color(0.5F));
  gradient->SetColorRight({1, 0, 0.2F, 1});
  const TriangleList mesh = Rebuilt({At(0, 0), At(0, 10), At(10, 10)});
  // 127.5 becomes 128 here, where the alpha gradient would give 127.
  EXPECT_EQ(mesh.at(0).color, ColorBytes(128));
  EXPECT_EQ(mesh.at(1).color, ColorBytes(255));
  EXPECT_EQ(mesh.at(2).color, ColorBytes(255, 0, 51, 255));
}

TEST_F(ColorEffects, ASplitGradientStartsAfreshEverySixVertices) {
  const auto gradient = Add<GradientAlpha>();
  gradient->SetAlphaLeft(0);
  TriangleList row;
  for (const float x : {0.0F, 0.0F, 1.0F, 1.0F, 2.0F, 2.0F, 3.0F, 4.0F}) row.push_back(At(x, 0));
  EXPECT_THAT(Alphas(row), ElementsAre(0, 0, 63, 63, 127, 127, 191, 255));
  gradient->SetSplitTextGradient(true);
  // The first six vertices span 0 to 2 and the remaining two span 3 to 4, so the incomplete last
  // group also gets a full gradient of its own.
  EXPECT_THAT(Alphas(row), ElementsAre(0, 0, 127, 127, 255, 255, 0, 255));
  gradient->SetEnabled(false);
  EXPECT_THAT(Alphas(row), Each(255));
}

TEST_F(ColorEffects, SettersMarkForRebuildOnlyWhenGivenAnotherValue) {
  const auto alpha = Add<GradientAlpha>();
  const auto color = Add<GradientColor>();
  EXPECT_FALSE(CausesRebuild([&] {
    alpha->SetAlphaTop(1);
    alpha->SetSplitTextGradient(false);
    // A difference this small counts as the same value.
    color->SetColorTop({1, 1, 1, 0.999999F});
  }));
  EXPECT_TRUE(CausesRebuild([&] { alpha->SetAlphaTop(1.5F); }));
  // The setter compares before it clamps: 1.5 differs from 1 and causes a rebuild, though 1 is
  // what stays stored.
  EXPECT_EQ(alpha->alphaTop(), 1);
  EXPECT_TRUE(CausesRebuild([&] { color->SetColorLeft(Color(2)); }));
  // Colours, unlike alphas and offsets, keep values above 1.
  EXPECT_EQ(color->colorLeft(), Color(2));
  color->SetGradientOffsetVertical(-3);
  EXPECT_EQ(color->gradientOffsetVertical(), -1);
}

}  // namespace
}  // namespace storyshell::OrlwinWorkSpace
