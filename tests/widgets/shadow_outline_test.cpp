/*
 * Checks outlines that put shifted copies of a graphic's triangles before the graphic itself.
 * Offsets sends a single triangle through the effects and turns the mesh into a list of shifts, so
 * a test can compare where copies land and in which order. Counts reach an outline through
 * setters, which clamp them, or as stored values, which have to be bounded when the mesh is built.
 */
#include <cmath>
#include <limits>

#include "tests/widgets/effect_test.h"
#include "widgets/effects/box_info_outline.h"
#include "widgets/effects/circle_info_outline.h"

namespace storyshell::OrlwinWorkSpace {
namespace {

using Points = std::vector<std::pair<float, float>>;

class ShadowOutlines : public EffectTest {
 protected:
  // The offsets of the copies, to three decimals. Each copy must be whole, and the graphic itself last.
  Points Offsets() {
    const TriangleList source{At(0, 0), At(0, 8), At(4, 8)};
    const TriangleList mesh = Rebuilt(source);
    EXPECT_EQ(TriangleList(mesh.end() - 3, mesh.end()), source);
    Points offsets;
    // The source starts at the origin, so the first vertex of a copy is its offset. The bound
    // leaves out the last triangle, which is the graphic.
    for (std::size_t i = 0; i + 3 < mesh.size(); i += 3) {
      const glm::vec3 offset = mesh[i].position;
      EXPECT_EQ(mesh[i + 2].position, source[2].position + offset);
      offsets.emplace_back(std::round(offset.x * 1000) / 1000, std::round(offset.y * 1000) / 1000);
    }
    return offsets;
  }
};

TEST_F(ShadowOutlines, TheBaseAndADisabledOutlineLeaveThePlainMesh) {
  Add<ModifiedShadow>();
  const auto box = Add<BoxInfoOutline>();
  EXPECT_THAT(Rebuilt({}), IsEmpty());
  EXPECT_TRUE(CausesRebuild([&] { box->SetEnabled(false); }));
  EXPECT_THAT(Offsets(), IsEmpty());
}

TEST_F(ShadowOutlines, ABoxPlacesCopiesColumnByColumn) {
  const auto box = Add<BoxInfoOutline>();
  EXPECT_EQ(Offsets(), (Points{{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}}));
  box->SetHalfSampleCountX(2);
  box->SetDistance({6, 2});
  const Points wide = Offsets();
  // Two samples to each side give 5 columns of 3 rows, less the centre: 5 * 3 - 1 = 14. Columns
  // lie 6 / 2 = 3 apart.
  ASSERT_THAT(wide, SizeIs(14));
  EXPECT_EQ(Points(wide.begin(), wide.begin() + 4), (Points{{-6, -2}, {-6, 0}, {-6, 2}, {-3, -2}}));
}

TEST_F(ShadowOutlines, ACirclePlacesCopiesRingByRingInAListGrownOnce) {
  const auto circle = Add<CircleInfoOutline>();
  circle->SetDistance({2, -2});
  const float a = 0.707F;
  const float b = 1.732F;
  EXPECT_EQ(Offsets(),
            (Points{{a, -a}, {-a, -a}, {-a, a}, {a, a}, {2, 0}, {1, -b}, {-1, -b}, {-2, 0}, {-1, b}, {1, b}}));
  TriangleList list(6);
  circle->ModifyVertices(list);
  // Ten copies and the original have 6 vertices each: 11 * 6 = 66, with no spare capacity from
  // growing step by step.
  EXPECT_EQ(list.capacity(), 66);
}

TEST_F(ShadowOutlines, SettersClampAndAlwaysMarkForRebuild) {
  const auto box = Add<BoxInfoOutline>();
  const auto circle = Add<CircleInfoOutline>();
  // The count is 1 already and 0 is clamped to 1, so even a setter that changes nothing marks for
  // rebuild.
  EXPECT_TRUE(CausesRebuild([&] { box->SetHalfSampleCountX(0); }));
  box->SetHalfSampleCountY(99);
  EXPECT_EQ(std::pair(box->halfSampleCountX(), box->halfSampleCountY()), std::pair(1, 30));
  EXPECT_TRUE(CausesRebuild([&] { circle->SetCircleCount(0); }));
  circle->SetFirstSample(1);
  circle->SetSampleIncrement(-1);
  EXPECT_EQ(std::tuple(circle->circleCount(), circle->firstSample(), circle->sampleIncrement()), std::tuple(1, 2, 1));
}

TEST_F(ShadowOutlines, StoredCountsOutOfRangeGiveABoundedNumberOfCopies) {
  constexpr int kLeast = std::numeric_limits<int>::min();
  const auto copies = [this](const Handle<ModifiedShadow>& outline) {
    const std::size_t count = Offsets().size();
    outline->Destroy();
    return count;
  };
  // 31 is cut to 30, which gives 2 * 30 + 1 = 61 columns.
  EXPECT_EQ(copies(Add<BoxInfoOutline>(31, 1)), 61 * 3 - 1);
  EXPECT_EQ(copies(Add<BoxInfoOutline>(0, 1)), 0);
  EXPECT_EQ(copies(Add<BoxInfoOutline>(1, kLeast)), 0);
  EXPECT_EQ(copies(Add<CircleInfoOutline>(7, 7, 7)), 5 + 10 + 15 + 20 + 25);
  EXPECT_EQ(copies(Add<CircleInfoOutline>(kLeast, 4, 2)), 0);
  // The rings ask for -4, -1, 2 and 5 copies; those below zero add none.
  EXPECT_EQ(copies(Add<CircleInfoOutline>(4, -4, 3)), 2 + 5);
  EXPECT_EQ(copies(Add<CircleInfoOutline>(5, 3, kLeast)), 3);
  EXPECT_EQ(log->text(), "");
}

TEST_F(ShadowOutlines, CopiesFadeWithTheGraphicUnlessToldNotTo) {
  const auto box = Add<BoxInfoOutline>();
  box->SetColor({1, 0, 0.2F, 0.5F});
  const TriangleList source{At(0, 0, {9, 9, 9, 255}), At(0, 0, {9, 9, 9, 0}), At(0, 0, {9, 9, 9, 3})};
  const TriangleList mesh = Rebuilt(source);
  // Eight copies of 3 vertices come first, so 21 to 23 are the last copy.
  EXPECT_EQ(mesh.at(21).color, ColorBytes(255, 0, 51, 128));
  EXPECT_EQ(mesh.at(22).color.a, 0);
  // 3 * 128 / 255 is about 1.5 and is cut to 1.
  EXPECT_EQ(mesh.at(23).color.a, 1);
  box->SetUseGraphicAlpha(false);
  EXPECT_EQ(Rebuilt(source).at(22).color.a, 128);
}

}  // namespace
}  // namespace storyshell::OrlwinWorkSpace
