/*
 * Pins down constants of the story vocabulary, so that a change to a value, or to how values are
 * put together, fails here.
 */
#include "tests/support/engine_test.h"
#include "widgets/vocabulary/effect_ease_map.h"
#include "widgets/vocabulary/effects.h"
#include "widgets/vocabulary/screens.h"
#include "widgets/vocabulary/size_ratios.h"
#include "widgets/vocabulary/story_content.h"

namespace storyshell::AVG {
namespace {

TEST(Vocabulary, SizeRatiosAreTheTablesOwnAndNotEverySizeHasThem) {
  const auto& medium = SizeRatios::GetSizeRatio("POPUP_MEDIUM");
  EXPECT_THAT(medium, ElementsAre(glm::vec3(0.85F, 0.5F, 1), glm::vec3(0.5F, 0.85F, 1)));
  // The same address shows that the lookup returns a reference into the table and not to a copy.
  EXPECT_EQ(&medium, &SizeRatios::sizeRatios.at(PopupStyleType::POPUPMEDIUM));
  EXPECT_THROW(SizeRatios::GetSizeRatio(PopSizeType::Default), std::out_of_range);
  EXPECT_THROW(SizeRatios::GetSizeRatio(PopSizeType::Null), std::out_of_range);
}

TEST(Vocabulary, KeepsTheIrregularValuesThatStoriesRelyOn) {
  EXPECT_EQ(EffectEaseMap::_easeMap.at(""), Ease::kLinear);
  EXPECT_EQ(fmt::format(ViewConst::HorzionViewName, ViewConst::ChatView), "AcrossChatNewStyleView");
  // The filter's name is made of the path pieces followed by Colors, so these constants have to
  // change together.
  EXPECT_EQ(Concat(EffectMatPath::EffectPrefix, EffectMatPath::LimitColors, "Colors"), EffectType::Filter::LimitColors);
  EXPECT_EQ(JumpType::ToBeContinue, "UPDATE");
}

}  // namespace
}  // namespace storyshell::AVG
