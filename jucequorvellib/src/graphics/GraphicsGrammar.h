#pragma once

#include "jucequorvellib/src/Utils/AColour.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quorvel {
class BasicShared;
}

namespace Quorvel::JuceQuorvelLib {

// The text grammars of the drawable attributes. They use no JUCE type, so tools and tests read
// GUI descriptions with them headless.

// One colour stop of a gradient: a position along the gradient (0 at the start point, 1 at the
// end point) and a colour.
struct GradientStop
{
    float position = 0.f;
    Argb colour = 0;
    bool operator==(const GradientStop& other) const
    {
        return position == other.position && colour == other.colour;
    }
};

// Start and end points of a gradient, as fractions of the painted rectangle's width and height.
struct GradientDirection
{
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 1.f;
};

// "down", "up", "left", "right" (exact), or "x0,y0,x1,y1" as four expressions without constants.
// Anything else throws CException naming the component.
GradientDirection ParseGradientDirection(std::string_view text, std::string_view componentName);

// "rel_pos,color;rel_pos,color;..." or a single colour (one stop at 1.0). Positions are expressions
// over the description's constants (none without `shared`); colours go through AColour's parser
// with the description's constants, or its literal parser without them.
std::vector<GradientStop> ParseGradientStops(std::string_view text, const BasicShared* shared);

// The stops as the "gradient-color" attribute reads back: empty, one bare colour, or
// "0.000000,FF000000;1.000000,FFFFFFFF".
std::string GradientStopsToString(const std::vector<GradientStop>& stops);

// Eight upper-case hexadecimal digits, alpha first.
std::string ArgbToHex(Argb colour);

// Justification flags of a text attribute: a number (decimal, 0x hexadecimal, octal), or one or
// two letters among l, r, j, c, t, b. The drawable name only feeds the messages.
int GetJustificationFromAttribute(std::string_view text, std::string_view drawableName);

// The side set of "rounded-corners" and "border-style": 1 top, 2 bottom, 4 left, 8 right.
enum SideFlags : int
{
    kSideTop = 1,
    kSideBottom = 2,
    kSideLeft = 4,
    kSideRight = 8,
    kAllSides = 15
};

// A number (1 means all sides, any other non-zero number none, "0" none) or up to maxLetters
// letters among a, t, b, l, r (case-insensitive).
int GetSidesFromAttribute(std::string_view text, std::string_view drawableName, int maxLetters);

// Which corners a rounded-corner side set rounds: a corner is rounded when either of its sides is.
struct RoundedCorners
{
    bool topLeft = false, topRight = false, bottomLeft = false, bottomRight = false;
};
RoundedCorners CornersFromSides(int sides);

} // namespace Quorvel::JuceQuorvelLib
