/*
 * Fixes the numbers of the node types and the strings for resources, goods, variables, inputs,
 * jumps and messages. Several sets share the same text, such as "IMAGE", "NUMBER" or "global", so
 * a string alone does not tell which set it belongs to; the field it was read from must. Case
 * counts too: "role" is a variable type and "ROLE" a sender.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The vocabulary of story content.
// Stories rely on these names and values as they are spelled.
namespace storyshell::AVG {

// The numbers are written out from 0 to 15, so a new type takes 16 and existing ones keep theirs.
// ViewLayer and this enum number different things from 0, so a bare integer fits both.
enum class NodeType : std::int32_t {
  InitPage = 0,
  EndPage = 1,
  SelectRole = 2,
  Dialogue = 3,
  SelectiveFraction = 4,
  AvgSetting = 5,
  Logic = 6,
  AvgVideo = 7,
  CustomGames = 8,
  AvgMap = 9,
  CollectEvidences = 10,
  Jump = 11,
  Message = 12,
  AiChat = 13,
  Input = 14,
  Store = 15,
};

struct GameResourceType {
  static constexpr std::string_view IMAGE = "IMAGE";
  static constexpr std::string_view VIDEO = "VIDEO";
  static constexpr std::string_view ANIMATION = "ANIMATION";
  static constexpr std::string_view AUDIO = "AUDIO";
  static constexpr std::string_view ICON = "ICON";
};

// Goods and Commodity are separate kinds, though their values share the second character.
struct GoodType {
  static constexpr std::string_view Goods = "物品";
  static constexpr std::string_view Clue = "线索";
  static constexpr std::string_view Commodity = "商品";
  static constexpr std::string_view Equip = "装备";
  static constexpr std::string_view Prop = "道具";
  static constexpr std::string_view Skill = "技能";
  static constexpr std::string_view Task = "任务";
};

// "role" is also the beginning of "roleName", so compare the whole value.
struct VariableType {
  static constexpr std::string_view Global = "global";
  static constexpr std::string_view Role = "role";
  static constexpr std::string_view Player = "player";
  static constexpr std::string_view Random = "random";
  static constexpr std::string_view RoleName = "roleName";
};

// "global" and "role" are spelled as in VariableType, but the other values differ, so the two sets
// are not interchangeable.
struct ScriptVarType {
  static constexpr std::string_view Global = "global";
  static constexpr std::string_view Role = "role";
  static constexpr std::string_view Array = "array";
  static constexpr std::string_view Good = "good";
  static constexpr std::string_view Var = "var";
};

// Both values also occur in InputType.
struct VarValueType {
  static constexpr std::string_view CHAR = "CHAR";
  static constexpr std::string_view NUMBER = "NUMBER";
};

struct ChooseNodeType {
  static constexpr std::string_view IMAGE = "IMAGE";
  static constexpr std::string_view TEXT = "TEXT";
};

// "HIDE" is the same text as VisibilityType::HIDE.
struct SelectiveFractionItemType {
  static constexpr std::string_view GRAY = "GRAY";
  static constexpr std::string_view HIDE = "HIDE";
};

struct DefaultLogicType {
  static constexpr std::string_view JUDGEAGAIN = "JUDGE_AGAIN";
  static constexpr std::string_view INTONEXT = "INTO_NEXT";
};

struct JumpType {
  static constexpr std::string_view MESSAGE = "MESSAGE";
  static constexpr std::string_view TASK = "TASK";
  static constexpr std::string_view NODE = "NODE";
  // The value is "UPDATE", so a search for the constant's name in story data finds nothing.
  static constexpr std::string_view ToBeContinue = "UPDATE";
  static constexpr std::string_view CloseeWindow = "CLOSE_WINDOW";
};

// None is the real text "无", the same as TransitionEffectType::none, and not an empty string.
struct KeyPlotType {
  static constexpr std::string_view KeyWord = "关键字";
  static constexpr std::string_view Numerical = "数值";
  static constexpr std::string_view None = "无";
};

// "CHAR" also ends "OPTIONAL_CHAR", so a substring test confuses the two.
struct InputType {
  static constexpr std::string_view OPTIONALCHAR = "OPTIONAL_CHAR";
  static constexpr std::string_view CHAR = "CHAR";
  static constexpr std::string_view NUMBER = "NUMBER";
  static constexpr std::string_view SCANCODE = "SCAN_CODE";
  static constexpr std::string_view AR = "AR";
  static constexpr std::string_view Gps = "GPS";
  // Differs from ViewConst::InputRoleName, whose value is "InputRoleName".
  static constexpr std::string_view InputRoleName = "MODIFY_ROLE_NAME";
};

struct ClickEventType {
  static constexpr std::string_view NUMBER = "NUMBER";
};

struct SenderType {
  static constexpr std::string_view ROLE = "ROLE";
  static constexpr std::string_view SYSTEM = "SYSTEM";
};

struct MessageRangeType {
  static constexpr std::string_view IM = "IM";
  static constexpr std::string_view PROJECT = "PROJECT";
};

// "PROJECT_ID" is a kind of content, while "PROJECT" in MessageRangeType is a range.
struct MessageContentType {
  static constexpr std::string_view TEXT = "TEXT";
  static constexpr std::string_view IMAGE = "IMAGE";
  static constexpr std::string_view VIDEO = "VIDEO";
  static constexpr std::string_view PROJECTID = "PROJECT_ID";
};

}  // namespace storyshell::AVG
