#pragma once

#include "basictools/math/ConstantTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The builder's fixed texts and small tables, and the vocabulary that other parts of the editor
// share through it. Created once when the plug-in is loaded, never changed afterwards: any
// thread may read them. The name-field characters, reserved device names, attribute assignment
// forms, web-address keys, playlist and browser names and easing names live in
// Preset/SharedNames.h; the tutorial text styles and switch states in Preset/TutorialVocabulary.h.
namespace Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts {

// ---- Geometry names of the expressions ------------------------------------------------------
inline constexpr std::string_view kParentWidth = "PW";
inline constexpr std::string_view kParentHeight = "PH";
inline constexpr std::string_view kPreviousXBegin = "PXB";
inline constexpr std::string_view kPreviousXEnd = "PXE";
inline constexpr std::string_view kPreviousXCentre = "PXC";
inline constexpr std::string_view kPreviousYBegin = "PYB";
inline constexpr std::string_view kPreviousYEnd = "PYE";
inline constexpr std::string_view kPreviousYCentre = "PYC";
inline constexpr std::string_view kFill = "FILL";

// Sets "PW", "PH", "PXB", "PXE", "PYB", "PYE" and "FILL" to 0; "PXC" and "PYC" keep their values.
void ResetGeometryConstants(DoubleConstants& constants);
// The previous component's edges and centres (integer sums, halves truncated toward zero).
void SetPreviousComponentConstants(DoubleConstants& constants, int x, int y, int width, int height);
void SetParentSizeConstants(DoubleConstants& constants, int width, int height);

// ---- The builder's own names --------------------------------------------------------------
inline constexpr std::string_view kRootComponentName = "View Component";
inline constexpr std::string_view kSkinsFolder = "gui_xml/skins/";
const std::vector<std::string>& FreePianoRollRoles();
const std::vector<std::string>& FreeVelocityRollRoles();

// ---- Popups --------------------------------------------------------------------------------
inline constexpr std::string_view kProgressBarPopup = "ProgressBarPopup";
inline constexpr std::string_view kSampleMissingPopup = "SampleMissingPopup";
inline constexpr std::string_view kTextInputPopup = "TextInputPopup";
inline constexpr std::string_view kBrowserComboboxMessagePopup = "BrowserComboboxMessagePopup";
inline constexpr std::string_view kCopyNoRelocate = "copy-no-relocate";
inline constexpr std::string_view kSampleBgColor = "sample-bg-color";
inline constexpr std::string_view kSampleFont = "sample-font";
inline constexpr std::string_view kSampleTextColor = "sample-text-color";
inline constexpr std::string_view kSampleTextboxFontsize = "sample-textbox-fontsize";
inline constexpr std::string_view kSampleButtonHover = "sample-button-hover";
inline constexpr std::string_view kSampleButtonFontsize = "sample-button-fontsize";

// ---- Tag and playlist records -------------------------------------------------------------------
inline constexpr std::string_view kVersionKey = "version";
inline constexpr std::string_view kDisplayNameKey = "display_name";
inline constexpr std::string_view kIdxKey = "idx";
inline constexpr std::string_view kUuidKey = "uuid";
inline constexpr std::string_view kColorKey = "color";
inline constexpr std::string_view kShowInMenuKey = "show_in_menu";
inline constexpr std::string_view kDateAddedKey = "date_added";
inline constexpr std::string_view kInstrumentKey = "instrument";
inline constexpr std::string_view kPresetsKey = "presets";
inline constexpr std::string_view kSongsKey = "songs";
inline constexpr std::string_view kLikedTag = "Liked";

// ---- Component effects -----------------------------------------------------------------------
inline constexpr std::string_view kShadow = "shadow";
inline constexpr std::string_view kDropPrefix = "drop-";
inline constexpr std::string_view kInnerPrefix = "inner-";
inline constexpr std::string_view kUseCache = "use-cache";
inline constexpr std::string_view kOn = "on";
// "shadow", "shadow-color", "shadow-radius", "shadow-offset", "drop-shadow", ... in the order
// of the effects' readers, each composed from its parts.
const std::vector<std::string>& ComponentEffectAttributes();

// ---- Function editors --------------------------------------------------------------------------
const std::vector<std::string>& FunctionEditorAttributes();
const std::vector<std::string>& ParameterFunctionEditorAttributes();

// ---- Scales --------------------------------------------------------------------------------------
const std::array<std::string_view, 12>& NoteNames();
struct ScaleInfo
{
    std::uint32_t mask = 0;               // bit i: semitone i above the root is in the scale
    std::array<std::uint8_t, 12> degrees{}; // 1 to 6 per semitone; the root has 6
};
// Looked up by the exact name.
const std::unordered_map<std::string, ScaleInfo>& Scales();

// ---- Widget previewer --------------------------------------------------------------------------
inline constexpr std::string_view kPreviewOpening = "<components title=\"GUI\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\">";
inline constexpr std::string_view kPreviewClosing =
    "<smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\" hide=\"1\" /> </components>";
inline constexpr std::string_view kPreviewMessageOpen =
    "<smartcomponent title=\"message\" center-x=\"PW/2\" center-y=\"PH/2\" w=\"FILL\" h=\"20\" text-color=\"BABABA\" "
    "font-size=\"20\" ";
inline constexpr std::string_view kPreviewMessageText = "text=\"No widget to show\"";
inline constexpr std::string_view kPreviewElementEnd = "/>";
inline constexpr std::string_view kPreviewNoWidget = "No widget to show";
// The description the widget editor previews for a widget's XML text (a message when empty).
std::string MakePreviewDescription(std::string_view widgetText);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts
