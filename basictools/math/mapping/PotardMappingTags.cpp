#include "basictools/math/mapping/PotardMappingUtils.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>

// The description-tag parser and the value formatter serve the plug-in's descriptions and
// widgets; kept apart from creation by type id so that the engine library does not link them.

namespace Quorvel::MappingTools {

namespace {

[[noreturn]] void ThrowMalformedTag(const std::string& tag)
{
    QUORVEL_THROW("Not well formed mapping tag " + tag +
                  " - Expected: Type(Order,Center), where order is a float and type can be "
                  "X,InvX,Exp,BipolarExp,BipolarX");
}

// Leading white space skipped, a leading '+' accepted, trailing characters ignored, as the
// standard conversion does, but independent of the process locale (a host may set one whose
// decimal separator is a comma).
bool ReadFloat(std::string_view text, float& value)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    if (start < text.size() && text[start] == '+' && start + 1 < text.size() && text[start + 1] != '-')
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr != first;
}

} // namespace

void ParseMappingTagParameters(const std::string& tag, float& order, float& center)
{
    const std::size_t open = tag.rfind('(');
    if (open == std::string::npos) {
        order = 1.0f;
        center = 0.5f;
        return;
    }
    if (tag.back() != ')')
        ThrowMalformedTag(tag);

    const std::string_view inner = std::string_view(tag).substr(open + 1, tag.size() - open - 2);
    const std::size_t comma = inner.rfind(',');
    float parsedOrder = 0.0f;
    float parsedCenter = 0.5f;
    if (comma == std::string_view::npos) {
        if (!ReadFloat(inner, parsedOrder))
            ThrowMalformedTag(tag);
    } else if (!ReadFloat(inner.substr(0, comma), parsedOrder) || !ReadFloat(inner.substr(comma + 1), parsedCenter)) {
        ThrowMalformedTag(tag);
    }
    order = parsedOrder;
    center = parsedCenter;
}

AnyPotardMapping CreatePotardMappingFromString(const std::string& tag, int precision, float minimum, float maximum)
{
    const std::size_t open = tag.rfind('(');
    const std::string name = open == std::string::npos ? tag : tag.substr(0, open);
    if (open != std::string::npos && tag.back() != ')')
        ThrowMalformedTag(tag);

    unsigned typeId = 0;
    float order = 0.0f;
    float center = 0.0f;
    if (name == "PotA")
        typeId = 8;
    else if (name == "EnveloppeTime")
        typeId = 9;
    else if (name == "MixerTime")
        typeId = 10;
    else if (name == "VuMeter")
        typeId = 11;
    else {
        ParseMappingTagParameters(tag, order, center);
        struct NamedType
        {
            const char* name;
            unsigned typeId;
        };
        static constexpr NamedType kNames[] = {
            {"linear", 1},  {"reverse", 13},          {"X", 2},
            {"InvX", 3},    {"Exp", 4},               {"BipolarExp", 5},
            {"BipolarX", 6}, {"BipolarVariableCenterInvPow", 7}, {"Harmonic", 12},
            {"PiecewiseLinear", 14}, {"Inverse", 15}, {"StToFreq", 16}};
        for (const auto& entry : kNames)
            if (name == entry.name)
                typeId = entry.typeId;
        if (typeId == 0)
            QUORVEL_THROW("Potard Mapping not found " + tag);
    }

    return CreatePotardMapping(typeId, precision, minimum, maximum, order, center);
}

std::string FormatFloat(int precision, float value)
{
    if (precision < 0) {
        const float magnitude = std::fabs(value);
        if (magnitude < 0.0005f)
            precision = 2;
        else if (magnitude < 1.0f)
            precision = 3;
        else if (magnitude < 10.0f)
            precision = 2;
        else if (magnitude < 100.0f)
            precision = 1;
        else
            precision = 0;
    }
    // 10^precision must fit a 32-bit integer, and no float carries more than 9 decimals.
    if (precision > 9)
        precision = 9;

    std::int32_t scale = 1;
    for (int i = 0; i < precision; ++i)
        scale *= 10;
    float rounded = std::round(value * float(scale)) / float(scale);
    if (std::fabs(rounded) < 1.1920929e-7f)
        rounded = 0.0f;

    char text[64];
    std::snprintf(text, sizeof text, "%.*f", precision, double(rounded));
    return text;
}

} // namespace Quorvel::MappingTools
