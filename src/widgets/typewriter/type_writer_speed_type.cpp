/*
 * Fills the speed table with five presets, each step half as long as the one before, from 0.24 s
 * to 0.015 s.
 */
#include "widgets/typewriter/type_writer_speed_type.h"

namespace storyshell::AVG {

OrderedMap<std::string, float> TypeWriterSpeedType::_speedMap{
    {std::string(VerySlow), 0.24F},    //
    {std::string(Slow), 0.12F},        //
    {std::string(Moderation), 0.06F},  //
    {std::string(Fast), 0.03F},        //
    {std::string(VeryFast), 0.015F},
};

}  // namespace storyshell::AVG
