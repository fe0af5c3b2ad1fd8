#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib {

enum TutoTextStyle : int32_t
{
    eTutoTitle = 0,
    eTutoHeader = 1,
    eTutoBody = 2,
    eTutoHeader2 = 3,
    eTutoBody2 = 4,
    eTutoHeader3 = 5,
    eTutoBody3 = 6,
    eTutoTips = 7,
    eTutoImage = 8,
    eTutoMainTitle = 9,
    eTutoAboveHeader = 10,
};

inline constexpr size_t kTutoTextStyleCount = 11;

extern const std::unordered_map<TutoTextStyle, std::string> TutoTextStyleNames;
extern const std::unordered_map<std::string, TutoTextStyle> TutoTextStyleByName;
extern const std::array<std::string, kTutoTextStyleCount> TutoTextStyleList;
extern const std::unordered_map<TutoTextStyle, int> TutoTextStyleOrder;

// Switch states start at 1; there is no state 0.
extern const std::unordered_map<int, std::string> TutoSwitchStateNames;
extern const std::unordered_map<std::string, int> TutoSwitchStateByName;
// The name of a switch state, empty for states other than 1 and 2.
std::string GetTutoSwitchStateName(int state);

// Value of a "cond" attribute -> condition kind; the empty value is a key of its own.
extern const std::unordered_map<std::string, int> TutoConditionKindByName;

// Element and attribute names of the tutorial XML.
namespace TutoXml {
inline constexpr const char* kCategory = "category";
inline constexpr const char* kSet = "set";
inline constexpr const char* kScreen = "screen";
inline constexpr const char* kSkip = "skip";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kCond = "cond";
inline constexpr const char* kSignal = "signal";
inline constexpr const char* kDest = "dest";
inline constexpr const char* kSlot = "slot";
inline constexpr const char* kValue = "value";
inline constexpr const char* kPreset = "preset";
inline constexpr const char* kText = "text";
inline constexpr const char* kComponents = "components";
inline constexpr const char* kHide = "hide";
inline constexpr const char* kBody = "body";
inline constexpr const char* kStyle = "style";
inline constexpr const char* kImage = "image";
inline constexpr const char* kPath = "path";
inline constexpr const char* kZone = "zone";
inline constexpr const char* kX = "x";
inline constexpr const char* kY = "y";
inline constexpr const char* kW = "w";
inline constexpr const char* kH = "h";
inline constexpr const char* kId = "id";
inline constexpr const char* kParent = "parent";
inline constexpr const char* kOffsetY = "offset-y";
inline constexpr const char* kTooltip = "tooltip";
inline constexpr const char* kParam = "param";
} // namespace TutoXml

// Signals, slots, attributes and stored values through which tutorials start and close.
namespace TutoNames {
inline constexpr const char* kTutoLaunched = "TutoLaunched"; // one integer argument
inline constexpr const char* kTutoLaunchedVoid = "TutoLaunchedVoid";
inline constexpr const char* kTutoHelpLaunched = "TutoHelpLaunched";
inline constexpr const char* kTutoClosedVoid = "TutoClosedVoid";
inline constexpr const char* kLoadTutoHelp = "LoadTutoHelp";
inline constexpr const char* kCloseTutoHelp = "CloseTutoHelp";
inline constexpr const char* kCloseTuto = "CloseTuto";
inline constexpr const char* kLaunchFirstTime = "launch-first-time";
inline constexpr const char* kStartTutoOnLaunch = "StartTutoOnLaunch";
inline constexpr const char* kStartNewsTuto = "StartNewsTuto";
// Compared with this name followed by "void".
inline constexpr const char* kInternalPreAction = "__Internal_PreAction";
inline constexpr const char* kViewportScrolled = "ViewportScrolled";
inline constexpr const char* kViewport = "viewport";
inline constexpr const char* kFocusColor = "focus-color";
inline constexpr const char* kRoutingHelp = "Routing Help";
inline constexpr const char* kUnknownHost = "Unknown Host";
} // namespace TutoNames

} // namespace Quorvel::JuceQuorvelLib
