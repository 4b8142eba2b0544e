/*
 * Fills the table that turns a story's curve names into linear or sine easings.
 */
#include "widgets/vocabulary/effect_ease_map.h"

namespace storyshell::AVG {

OrderedMap<std::string, Ease> EffectEaseMap::_easeMap{
    {"", Ease::kLinear},
    {"匀速", Ease::kLinear},
    {"指数加速", Ease::kSineIn},
    {"指数减速", Ease::kSineOut},
};

}  // namespace storyshell::AVG
