#pragma once

#include "basictools/ui/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules of the widgets' common attributes and named slots that need no GUI kit: placement
// and size from the description, the excluded region, the painting-bounds extension, the popup
// position, the colour texts of slots and the names of the attribute setter slots.
namespace Quorvel::JuceQuorvelLib::DeclarativeUI::SmartRules {

using XmlNode = rapidxml::xml_node<char>;

// ---- Slots --------------------------------------------------------------------------------------

// A colour written as hexadecimal text (blanks, a sign and "0x" accepted; reading stops at the
// first non-digit): its low 32 bits as ARGB. Text without such a number, or out of range, gives
// transparent white 0x00FFFFFF.
std::uint32_t ColourFromText(std::string_view text);
inline constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

// "BgImageMarginX" -> "bg-image-margin-x", "URLPath" -> "url-path".
std::string CamelToDashed(std::string_view camel);
// The attribute a setter slot name sets: nothing for names of three characters or fewer and for
// names that do not start with "Set".
std::optional<std::string> SetterSlotAttribute(std::string_view slotName);

// ---- Placement (the element's position and size) -------------------------------------------------

struct Placement
{
    // Top-left corner after centring, and the size.
    double x = 0, y = 0, w = 0, h = 0;
};

// Reads "offset-x", "offset-y", "x", "y", "center-x", "center-y", "w" and "h" (element first,
// then style) against the constants, writing "FILL" before each dimension is read. `natural` is
// the size the background image gives (or the component's own size without one; -1 when the
// image's size is unknown). "PW", "PH", "PXB", "PXE", "PYB", "PYE" must already be set. Throws
// CException with the description's messages.
Placement ComputePlacement(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& name,
                           std::pair<double, double> natural);

// The bounds checks against the parent's size, in order: x, y, right edge, bottom edge. Ending
// exactly on the parent's edge passes.
void CheckPlacementInParent(const Placement& placement, const std::string& name, const std::string& parentName,
                            int parentWidth, int parentHeight);

// "excluded-region": four items x, y, w, h; w and h expressions, x and y expressions or "c"
// (centred). The result as fractions of (W, H).
std::array<float, 4> ExcludedRegionRatios(std::string_view text, double width, double height,
                                          const BasicShared& shared, const std::string& name);

// "extend-painting-bounds-by" as its list of items (left, top, right, bottom pixels): the painting
// bounds ratios; nothing for an empty list.
std::optional<std::array<double, 4>> PaintingBoundsRatios(const std::vector<std::string>& items, double width,
                                                          double height, const BasicShared& shared,
                                                          const std::string& name);

// "popup-position": "x,y", each a whole base-10 integer beginning with a sign or a digit.
std::pair<std::int32_t, std::int32_t> ParsePopupPosition(std::string_view text, const std::string& name);

// The painting bounds of a component at (x, y, w, h) with the ratios (active when their width and
// height are positive), before its effects are added.
std::array<int, 4> PaintingBoundsFromRatios(std::array<int, 4> bounds, const std::array<double, 4>& ratios);

// A number with six digits after the point, as the messages write it.
std::string SixDecimals(double value);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::SmartRules
