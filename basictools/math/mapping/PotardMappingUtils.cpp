#include "basictools/math/mapping/PotardMappingUtils.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace Quorvel::MappingTools {

namespace {

// The fixed "PotA" curve: k and c = 1 / (e^k - 1) as once computed in single precision.
constexpr float kPotACoefficient = 4.4294891357421875f;
constexpr float kPotAScale = 0.012064392678439617f;

template <typename Kind>
AnyPotardMapping Holding(const Kind& mapping)
{
    return AnyPotardMapping(mapping);
}

AnyPotardMapping CreateHolder(unsigned typeId, float order, float center)
{
    switch (typeId) {
    case 0:
    case 1:
        return AnyPotardMapping();
    case 2:
        return Holding(PolynomialPotardMapping(order));
    case 3:
        return Holding(InvPolynomialPotardMapping(order));
    case 4:
        return Holding(ExponentialPotardMapping(order));
    case 5:
        return Holding(BipolarExpPotardMapping(order));
    case 6:
        return Holding(BipolarPolynomialPotardMapping(order));
    case 7:
        return Holding(BipolarVariableCenterInvPowPotardMapping(order, center));
    case 8:
        return Holding(ExponentialPotardMapping(kPotACoefficient, kPotAScale));
    case 9:
        return Holding(EnveloppeTimeMapping());
    case 10:
        return Holding(MixerTimeMapping());
    case 11:
        return Holding(VuMeterMapping());
    case 12:
        return Holding(HarmonicMapping(order));
    case 13:
        return Holding(ReversePotardMapping());
    case 14:
        return Holding(PiecewiseLinearPotardMapping(order));
    case 15:
        return Holding(InversePotardMapping(order, center));
    case 16:
        return Holding(SemiToneToFreqMapping(order, center));
    default:
        QUORVEL_THROW("Potard Mapping not found.");
    }
}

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

AnyPotardMapping CreatePotardMapping(unsigned typeId, int precision, float minimum, float maximum, float order,
                                     float center)
{
    AnyPotardMapping holder = CreateHolder(typeId, order, center);
    if (typeId == 0)
        holder.SetRange(0.0f, 1.0f);
    else
        holder.SetRange(minimum, maximum);
    holder.SetPrecisions(precision, precision);
    holder.SetReversed(false);
    return holder;
}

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

    AnyPotardMapping holder = CreatePotardMapping(typeId, precision, minimum, maximum, order, center);
    return holder;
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
