/*
 * Fixes the numbers of screen layers and close modes, and the strings for views, popup sizes and
 * styles, preview positions and map item modes. The values of PopSizeType also serve as keys of
 * SizeRatios::sizeRatios, so a new size needs an entry there before it can be looked up.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The vocabulary of screens and popups.
// Stories rely on these names and values as they are spelled.
namespace storyshell::AVG {

// The numbers are written out so that reordering the lines changes no value. They run from 0 to 11
// without a gap, so a new layer takes 12. A cast from another integer is not checked and yields a
// value that equals no enumerator.
enum class ViewLayer : std::int32_t {
  Camera = 0,
  BG = 1,
  Main = 2,
  Pop = 3,
  Menu = 4,
  Tip = 5,
  Top = 6,
  Control = 7,
  Effect = 8,
  Effect2 = 9,
  Blur = 10,
  Scence = 11,
};

// Hide is 0, so a value-initialised UICloseType means Hide.
enum class UICloseType : std::int32_t {
  Hide = 0,
  Destroy = 1,
};

// A value cannot be derived from its constant's name: Dialogue is "DialogueView", but Number is
// "LimitedNumberInputView" and ChatView is "ChatNewStyleView".
struct ViewConst {
  // Filled with "DialogueView" it gives "AcrossDialogueView".
  static constexpr std::string_view HorzionViewName = "Across{0}";  // a format, for a view name
  static constexpr std::string_view InitPage = "InitPageView";
  static constexpr std::string_view EndPage = "EndPageView";
  static constexpr std::string_view SelectRole = "SelectRoleView";
  static constexpr std::string_view Dialogue = "DialogueView";
  static constexpr std::string_view SelectiveFraction = "SelectiveFractionView";
  static constexpr std::string_view SelectiveFractionImage = "SelectiveFractionImageView";
  static constexpr std::string_view AvgSetting = "AvgSettingView";
  static constexpr std::string_view Logic = "LogicView";
  static constexpr std::string_view AvgVideo = "AvgVideoView";
  static constexpr std::string_view CustomGames = "CustomGamesView";
  static constexpr std::string_view AvgMap = "AvgMapView";
  static constexpr std::string_view CollectEvidences = "CollectEvidencesView";
  static constexpr std::string_view JumpNotity = "JumpNotityView";
  static constexpr std::string_view JumpToBeContinue = "JumpToBeContinueView";
  static constexpr std::string_view ChatView = "ChatNewStyleView";
  static constexpr std::string_view StoreView = "StoreView";
  static constexpr std::string_view Menu = "MenuView";
  static constexpr std::string_view PopUp = "PopUpView";
  static constexpr std::string_view CollectEvidencesPopup = "CollectEvidencesPopupView";
  static constexpr std::string_view ShowNode = "ShowNodeView";
  static constexpr std::string_view TaskPage = "TaskPageView";
  static constexpr std::string_view InventoryPage = "InventoryPageView";
  static constexpr std::string_view RoleInfo = "RoleInfoView";
  static constexpr std::string_view ShowGoodsInfo = "ShowGoodsInfoView";
  static constexpr std::string_view Freedom = "FreedomInputView";
  static constexpr std::string_view Scan = "ScanInputView";
  static constexpr std::string_view ARScan = "ArInputView";
  static constexpr std::string_view Number = "LimitedNumberInputView";
  static constexpr std::string_view Text = "LimitedTextInputView";
  static constexpr std::string_view Gps = "GpsInputView";
  // The one view name here without the ending "View".
  static constexpr std::string_view InputRoleName = "InputRoleName";
};

// Null is the four-letter text "Null", not an absent value. It and Default have no entry in the
// initial ratio table, so they must be handled before SizeRatios::GetSizeRatio, which throws for
// them.
struct PopSizeType {
  static constexpr std::string_view Null = "Null";
  static constexpr std::string_view NonePop = "NON_POPUP";
  static constexpr std::string_view Default = "DEFAULT";
  static constexpr std::string_view Full = "POPUP_FULL";
  static constexpr std::string_view Large = "POPUP_LARGE";
  static constexpr std::string_view Medium = "POPUP_MEDIUM";
  static constexpr std::string_view Small = "POPUP_SMALL";
  // Mixed case, unlike the other POPUP values; "POPUP_CLOSE" would not match.
  static constexpr std::string_view Close = "POPUP_Close";
};

// All five values also occur in PopSizeType, so a style can be used as a key of the ratio table as
// it stands.
struct PopupStyleType {
  static constexpr std::string_view NONPOPUP = "NON_POPUP";
  static constexpr std::string_view POPUPFULL = "POPUP_FULL";
  static constexpr std::string_view POPUPLARGE = "POPUP_LARGE";
  static constexpr std::string_view POPUPMEDIUM = "POPUP_MEDIUM";
  static constexpr std::string_view POPUPSMALL = "POPUP_SMALL";
};

// Lower case with a hyphen, and the horizontal side comes first: "left-top", not "top-left".
struct PreviewInitialPositionType {
  static constexpr std::string_view Center = "center";
  static constexpr std::string_view LeftTop = "left-top";
  static constexpr std::string_view LeftBottom = "left-bottom";
};

// Both "positon" and "position" occur in these values, and each is matched letter for letter.
// Compare whole values, since "size_fixed" also begins "size_fixed_position_by_bg" and "by_bg"
// ends several others.
struct MapItemAdaptationMode {
  static constexpr std::string_view size_positon_by_bg = "size_positon_by_bg";
  static constexpr std::string_view size_positon_fixed = "size_positon_fixed";
  static constexpr std::string_view position_fixed_size_by_bg = "position_fixed_size_by_bg";
  static constexpr std::string_view size_fixed_position_by_bg = "size_fixed_position_by_bg";
  static constexpr std::string_view size_fixed = "size_fixed";
  static constexpr std::string_view positon_fixed = "positon_fixed";
  static constexpr std::string_view by_bg = "by_bg";
};

}  // namespace storyshell::AVG
