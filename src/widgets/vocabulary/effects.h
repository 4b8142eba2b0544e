/*
 * Gives the strings by which stories name filters, camera moves, scene effects, visibility changes
 * and transitions. The structs are only scopes: they hold no state and need no instance.
 * EffectMatPath and EffectType::Filter are tied together, since most filter names are the prefix
 * of the first joined to one of its paths, so a change to one set has to be carried into the
 * other. Renaming a constant touches only the C++ code, while changing its literal breaks the
 * match with stories.
 */
#pragma once

#include <string_view>

// The vocabulary of effects and transitions.
// Stories rely on these names and values as they are spelled.
namespace storyshell::AVG {

// The paths carry no prefix. "UseFilter-" joined to "Basics/Hue" gives "UseFilter-Basics/Hue", and
// cutting the first ten characters off that name gives the path back.
struct EffectMatPath {
  // The hyphen belongs to the prefix, so nothing is put between it and a path.
  static constexpr std::string_view EffectPrefix = "UseFilter-";
  // Has no counterpart in EffectType::Filter.
  static constexpr std::string_view EffectNone = "EffectNone";

  static constexpr std::string_view ZoomBlur = "ZoomBlur";
  static constexpr std::string_view Drunk = "Drunk";
  static constexpr std::string_view GameBoy = "GameBoy";
  static constexpr std::string_view HeatDistortion = "HeatDistortion";
  static constexpr std::string_view Neon = "Neon";
  static constexpr std::string_view Painting = "Painting";
  static constexpr std::string_view Poison = "Poison";
  static constexpr std::string_view Rage = "Rage";
  static constexpr std::string_view Reflect = "Reflect";
  static constexpr std::string_view Ripple = "Ripple";
  static constexpr std::string_view Screen = "Screen";
  static constexpr std::string_view Underwater = "Underwater";
  static constexpr std::string_view WaterSurface = "WaterSurface";

  // In this group the folder-like part "Basics/" belongs to the value, so a bare "Brightness" does
  // not match.
  static constexpr std::string_view Brightness = "Basics/Brightness";
  static constexpr std::string_view Contrast = "Basics/Contrast";
  static constexpr std::string_view Distort = "Basics/Distort";
  static constexpr std::string_view Glitch = "Basics/Glitch";
  static constexpr std::string_view Hue = "Basics/Hue";
  static constexpr std::string_view LimitColors = "Basics/Limit";
  static constexpr std::string_view Negative = "Basics/Negative";
  static constexpr std::string_view Outline = "Basics/Outline";
  static constexpr std::string_view Pixelate = "Basics/Pixelate";
  static constexpr std::string_view Rainbow = "Basics/Rainbow";
  static constexpr std::string_view Saturation = "Basics/Saturation";
  static constexpr std::string_view Sepia = "Basics/Sepia";
  static constexpr std::string_view Sharpen = "Basics/Sharpen";
  static constexpr std::string_view SingleTone = "Basics/SingleTone";
  static constexpr std::string_view SnapDistort = "Basics/SnapDistort";
  static constexpr std::string_view SplitTone = "Basics/SplitTone";
  static constexpr std::string_view StaticNoise = "Basics/StaticNoise";
};

// The groups differ in form: Filter and Scene values mostly open with a fixed prefix, while those
// of Move, Postprocessing and Shader are bare words.
struct EffectType {
  struct Move {
    static constexpr std::string_view ViewUp = "ViewUp";
    static constexpr std::string_view ViewDown = "ViewDown";
    static constexpr std::string_view ViewLeft = "ViewLeft";
    static constexpr std::string_view ViewRight = "ViewRight";
    static constexpr std::string_view ViewAway = "ViewAway";
    static constexpr std::string_view ViewClose = "ViewClose";
    static constexpr std::string_view ViewShake = "ViewShake";
  };

  // Compare whole values here: "Bloom" is also the beginning of "BloomBlink", so a test of the
  // beginning alone would take one for the other. "Poisoning" is likewise distinct from the filter
  // "UseFilter-Poison".
  struct Postprocessing {
    static constexpr std::string_view AwakeEffect = "AwakeEffect";
    static constexpr std::string_view ComaEffect = "ComaEffect";
    static constexpr std::string_view Bloom = "Bloom";
    static constexpr std::string_view BloomBlink = "BloomBlink";
    static constexpr std::string_view Poisoning = "Poisoning";
  };

  // "Brighten" is a name of its own, not a short form of the filter "UseFilter-Basics/Brightness".
  struct Shader {
    static constexpr std::string_view Brighten = "Brighten";
    static constexpr std::string_view MakeClear = "MakeClear";
  };

  struct Scene {
    static constexpr std::string_view Snows = "LoadingScene-Snows";
    static constexpr std::string_view Leafes = "LoadingScene-Leafes";
    static constexpr std::string_view RainFall = "LoadingScene-RainFall";
    static constexpr std::string_view FullScreenBubble = "LoadingScene-FullScreenBubble";
    static constexpr std::string_view Meteorshower = "LoadingScene-Meteorshower";
    static constexpr std::string_view Smoke = "LoadingScene-Smoke";
    // Lacks the "LoadingScene-" that the other values of this group begin with, so a test for that
    // prefix misses it.
    static constexpr std::string_view Fog = "LoadingFog";
  };

  // EffectMatPath::EffectPrefix and the path of the same name, except for Light and LimitColors.
  struct Filter {
    // Has no prefix, so a test for EffectPrefix does not recognise it as a filter.
    static constexpr std::string_view Light = "Light";

    // The literals are written out in full and not built from EffectPrefix, so changing the prefix
    // there leaves these as they are.
    static constexpr std::string_view Drunk = "UseFilter-Drunk";
    static constexpr std::string_view GameBoy = "UseFilter-GameBoy";
    static constexpr std::string_view HeatDistortion = "UseFilter-HeatDistortion";
    static constexpr std::string_view Neon = "UseFilter-Neon";
    static constexpr std::string_view Painting = "UseFilter-Painting";
    static constexpr std::string_view Poison = "UseFilter-Poison";
    static constexpr std::string_view Rage = "UseFilter-Rage";
    static constexpr std::string_view Reflect = "UseFilter-Reflect";
    static constexpr std::string_view Ripple = "UseFilter-Ripple";
    static constexpr std::string_view Screen = "UseFilter-Screen";
    static constexpr std::string_view Underwater = "UseFilter-Underwater";
    static constexpr std::string_view WaterSurface = "UseFilter-WaterSurface";

    static constexpr std::string_view Brightness = "UseFilter-Basics/Brightness";
    static constexpr std::string_view Contrast = "UseFilter-Basics/Contrast";
    static constexpr std::string_view Distort = "UseFilter-Basics/Distort";
    static constexpr std::string_view Glitch = "UseFilter-Basics/Glitch";
    static constexpr std::string_view Hue = "UseFilter-Basics/Hue";
    // The path constant ends in "Limit", so joining the prefix to it gives
    // "UseFilter-Basics/Limit", not this value. Going from one to the other needs a case of its
    // own.
    static constexpr std::string_view LimitColors = "UseFilter-Basics/LimitColors";
    static constexpr std::string_view Negative = "UseFilter-Basics/Negative";
    static constexpr std::string_view Outline = "UseFilter-Basics/Outline";
    static constexpr std::string_view Pixelate = "UseFilter-Basics/Pixelate";
    static constexpr std::string_view Rainbow = "UseFilter-Basics/Rainbow";
    static constexpr std::string_view Saturation = "UseFilter-Basics/Saturation";
    static constexpr std::string_view Sepia = "UseFilter-Basics/Sepia";
    static constexpr std::string_view Sharpen = "UseFilter-Basics/Sharpen";
    static constexpr std::string_view SingleTone = "UseFilter-Basics/SingleTone";
    static constexpr std::string_view SnapDistort = "UseFilter-Basics/SnapDistort";
    static constexpr std::string_view SplitTone = "UseFilter-Basics/SplitTone";
    static constexpr std::string_view StaticNoise = "UseFilter-Basics/StaticNoise";
  };
};

// The values have underscores that the constant names drop: DIRECTLYDISPLAY stands for
// "DIRECTLY_DISPLAY". Story text has to be compared with the value.
struct DynamicEffectType {
  static constexpr std::string_view DIRECTLYDISPLAY = "DIRECTLY_DISPLAY";
  static constexpr std::string_view DIRECTLYHIDE = "DIRECTLY_HIDE";
  static constexpr std::string_view FADEIN = "FADE_IN";
  static constexpr std::string_view FADEOUT = "FADE_OUT";
};

// Both words also end the DIRECTLY values of DynamicEffectType, so only a comparison of the whole
// text keeps the two sets apart.
struct VisibilityType {
  static constexpr std::string_view DISPLAY = "DISPLAY";
  static constexpr std::string_view HIDE = "HIDE";
};

// The values are Chinese text, and size() counts bytes, not characters: in UTF-8 the four
// characters of White take 12 bytes. The value of Black speaks of a gradual fade in and out and
// names no colour.
struct TransitionEffectType {
  static constexpr std::string_view none = "无";
  static constexpr std::string_view White = "白屏转场";
  static constexpr std::string_view Black = "渐进渐出";
};

// Comparison is exact, so "bone" in lower case does not match.
struct AnimationType {
  static constexpr std::string_view BONE = "BONE";
  static constexpr std::string_view FRAME = "FRAME";
};

}  // namespace storyshell::AVG
