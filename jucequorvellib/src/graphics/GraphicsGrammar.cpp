#include "jucequorvellib/src/graphics/GraphicsGrammar.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/BasicShared.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kGradientSource = "jucequorvellib/src/graphics/Gradient";

[[noreturn]] void ThrowGradient(const std::string& message, int line)
{
    throw CException(message, kGradientSource, line);
}

// Splits at `separator`, dropping one leading separator; empty pieces count.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    if (!text.empty() && text.front() == separator)
        text.remove_prefix(1);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

float EvaluateFloat(std::string_view text, const DoubleConstants& constants)
{
    // The evaluator reads the caller's text in place; a copy keeps the view's end honest.
    const std::string copy(text);
    return static_cast<float>(ArithmeticExpression(copy).Evaluate(constants));
}

// strtol in base 0 over a NUL-terminated copy: the value and whether any character was consumed.
std::pair<long, bool> LeadingInteger(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const long value = std::strtol(copy.c_str(), &end, 0);
    return {value, end != copy.c_str()};
}

std::string QuotedSuffix(std::string_view drawableName, std::string_view text)
{
    return std::string(drawableName) + ": \"" + std::string(text) + "\".";
}

} // namespace

GradientDirection ParseGradientDirection(std::string_view text, std::string_view componentName)
{
    if (text == "down")
        return {0.f, 0.f, 0.f, 1.f};
    if (text == "up")
        return {0.f, 1.f, 0.f, 0.f};
    if (text == "left")
        return {1.f, 0.f, 0.f, 0.f};
    if (text == "right")
        return {0.f, 0.f, 1.f, 0.f};
    const auto pieces = Split(text, ',');
    if (pieces.size() != 4)
        ThrowGradient("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " +
                          std::string(componentName),
                      __LINE__);
    static const DoubleConstants kNoConstants;
    return {EvaluateFloat(pieces[0], kNoConstants), EvaluateFloat(pieces[1], kNoConstants),
            EvaluateFloat(pieces[2], kNoConstants), EvaluateFloat(pieces[3], kNoConstants)};
}

std::vector<GradientStop> ParseGradientStops(std::string_view text, const BasicShared* shared)
{
    std::vector<GradientStop> stops;
    if (text.empty())
        return stops;
    const auto parseColour = [shared](std::string_view colour) {
        return shared ? AColour::ParseColour(*shared, colour) : AColour::ParseColourOrThrow(colour);
    };
    if (text.find(';') == std::string_view::npos)
    {
        stops.push_back({1.f, parseColour(text)});
        return stops;
    }
    static const DoubleConstants kNoConstants;
    const DoubleConstants& constants = shared ? shared->mDoubleConstants : kNoConstants;
    for (const std::string_view piece : Split(text, ';'))
    {
        const std::size_t comma = piece.find(',');
        if (piece.empty() || comma == std::string_view::npos)
            ThrowGradient("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"",
                          __LINE__);
        const float position = EvaluateFloat(piece.substr(0, comma), constants);
        stops.push_back({position, parseColour(piece.substr(comma + 1))});
    }
    if (stops.size() < 2 || stops.front().position != 0.f || stops.back().position != 1.f)
        ThrowGradient("gradient-color attribute malformed. You must define at least 2 positions & colors. "
                      "First position must be 0.0 and last one must be 1.0.",
                      __LINE__);
    return stops;
}

std::string ArgbToHex(Argb colour)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(colour));
    return text;
}

std::string GradientStopsToString(const std::vector<GradientStop>& stops)
{
    if (stops.empty())
        return {};
    if (stops.size() == 1)
        return ArgbToHex(stops.front().colour);
    std::string text;
    for (const GradientStop& stop : stops)
    {
        if (!text.empty())
            text += ';';
        char position[64];
        std::snprintf(position, sizeof position, "%f", static_cast<double>(stop.position));
        text += position;
        text += ',';
        text += ArgbToHex(stop.colour);
    }
    return text;
}

int GetJustificationFromAttribute(std::string_view text, std::string_view drawableName)
{
    constexpr const char* kWhere = "GetJustificationFromAttribute";
    const auto [number, consumed] = LeadingInteger(text);
    if (number != 0)
        return static_cast<int>(number);
    if (consumed)
        return 0;
    if (text.empty() || text.size() > 2)
        throw CException("Bad justification type for drawable " + QuotedSuffix(drawableName, text), kWhere,
                         __LINE__);
    int flags = 0;
    bool horizontal = false;
    bool vertical = false;
    for (const char written : text)
    {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(written)));
        bool isHorizontal = false;
        bool isVertical = false;
        switch (letter)
        {
        case 'l': flags |= 1; isHorizontal = true; break;
        case 'r': flags |= 2; isHorizontal = true; break;
        case 'j': flags |= 64; isHorizontal = true; break;
        case 'c': break;
        case 't': flags |= 8; isVertical = true; break;
        case 'b': flags |= 16; isVertical = true; break;
        default:
            throw CException(std::string("Unknown justification flag '") + written + "' for drawable " +
                                 QuotedSuffix(drawableName, text),
                             kWhere, __LINE__);
        }
        if (isHorizontal && horizontal)
            throw CException("2 horizontal flags in justification type for drawable " +
                                 QuotedSuffix(drawableName, text),
                             kWhere, __LINE__);
        if (isVertical && vertical)
            throw CException("2 vertical flags in justification type for drawable " +
                                 QuotedSuffix(drawableName, text),
                             kWhere, __LINE__);
        horizontal = horizontal || isHorizontal;
        vertical = vertical || isVertical;
    }
    if (!horizontal)
        flags |= 4;
    if (!vertical)
        flags |= 32;
    return flags;
}

int GetSidesFromAttribute(std::string_view text, std::string_view drawableName, int maxLetters)
{
    constexpr const char* kWhere = "GetSidesFromAttribute";
    const auto [number, consumed] = LeadingInteger(text);
    if (number != 0)
        return number == 1 ? kAllSides : 0;
    if (consumed)
        return 0;
    if (text.empty() || text.size() > static_cast<std::size_t>(maxLetters))
        throw CException("Bad corner flag for drawable " + QuotedSuffix(drawableName, text), kWhere, __LINE__);
    int sides = 0;
    for (const char written : text)
    {
        switch (std::tolower(static_cast<unsigned char>(written)))
        {
        case 'a': sides |= kAllSides; break;
        case 't': sides |= kSideTop; break;
        case 'b': sides |= kSideBottom; break;
        case 'l': sides |= kSideLeft; break;
        case 'r': sides |= kSideRight; break;
        default:
            throw CException(std::string("Unknown Corner flag '") + written + "' for drawable " +
                                 QuotedSuffix(drawableName, text),
                             kWhere, __LINE__);
        }
    }
    return sides;
}

RoundedCorners CornersFromSides(int sides)
{
    const bool top = sides & kSideTop;
    const bool bottom = sides & kSideBottom;
    const bool left = sides & kSideLeft;
    const bool right = sides & kSideRight;
    return {top || left, top || right, bottom || left, bottom || right};
}

} // namespace Quorvel::JuceQuorvelLib
