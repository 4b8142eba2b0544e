/*
 * Fills the ratio table; the second vector of each pair is the first with x and y exchanged, and z
 * stays 1.
 */
#include "widgets/vocabulary/size_ratios.h"

#include "widgets/vocabulary/screens.h"

namespace storyshell::AVG {

// The PopSizeType constants are constexpr, so they are ready whenever this table is built.
OrderedMap<std::string, std::vector<glm::vec3>> SizeRatios::sizeRatios{
    {std::string(PopSizeType::Full), {{1, 1, 1}, {1, 1, 1}}},
    {std::string(PopSizeType::Close), {{1, 1, 1}, {1, 1, 1}}},
    {std::string(PopSizeType::NonePop), {{1, 1, 1}, {1, 1, 1}}},
    {std::string(PopSizeType::Large), {{0.9F, 0.7F, 1}, {0.7F, 0.9F, 1}}},
    {std::string(PopSizeType::Medium), {{0.85F, 0.5F, 1}, {0.5F, 0.85F, 1}}},
    {std::string(PopSizeType::Small), {{0.75F, 0.4F, 1}, {0.4F, 0.75F, 1}}},
};

}  // namespace storyshell::AVG
