#include "jucequorvellib/src/Utils/AColour.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringUtils.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/Utils/KitColourNames.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/AColour";
constexpr Argb kOpaqueRed = 0xFFFF0000u;
constexpr Argb kOpaqueWhite = 0xFFFFFFFFu;

[[noreturn]] void Throw(const std::string& message, int line)
{
    throw CException(message, kSource, line);
}

std::string Substitute(const BasicShared& shared, std::string_view text)
{
    return XMLUtils::ResolveStringConstants(text, shared.mStringConstants, shared.mReferenceSyntax);
}

// ${NAME} and {NAME} lose their wrapper; any other name stays.
std::string_view StripWrapper(std::string_view name)
{
    if (name.size() >= 2 && name.starts_with("${") && name.ends_with('}'))
        return name.substr(2, name.size() - 3);
    if (name.size() >= 2 && name.starts_with('{') && name.ends_with('}'))
        return name.substr(1, name.size() - 2);
    return name;
}

std::optional<Argb> LookUpConstant(const BasicShared& shared, std::string_view name)
{
    const auto found = shared.mColorConstants.find(std::string(name));
    if (found == shared.mColorConstants.end())
        return std::nullopt;
    return found->second;
}

// The kit's pixel arithmetic, lane by lane: even bytes hold red and blue, odd ones alpha and green.
Argb Premultiply(Argb argb)
{
    const std::uint32_t alpha = argb >> 24;
    if (alpha == 0xFF)
        return argb;
    if (alpha == 0)
        return argb & 0xFF000000u;
    const auto scale = [alpha](std::uint32_t component) { return ((component * alpha + 0x7F) >> 8) & 0xFF; };
    return (alpha << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

Argb Unpremultiply(Argb argb)
{
    const std::uint32_t alpha = argb >> 24;
    if (alpha == 0xFF)
        return argb;
    if (alpha == 0)
        return argb & 0xFF000000u;
    const auto scale = [alpha](std::uint32_t component) { return std::min<std::uint32_t>(0xFF, component * 0xFF / alpha); };
    return (alpha << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

const std::regex& MixPattern()
{
    static const std::regex pattern(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))", std::regex::ECMAScript);
    return pattern;
}

} // namespace

AColour::AColour()
    : mColours{
          {"combobox-text", 0xFFFFFFFFu},
          {"combobox-bg", 0xFF050505u},
          {"popupmenu-bg", 0xFF2E3033u},
          {"popupmenu-active-bg", 0xFF1B1C1Fu},
          {"popupmenu-text", 0xFFF0F0F0u},
          {"popupmenu-active-text", 0xFFFFFFFFu},
          {"popupmenu-separator-color", 0xFFF0F0F0u},
          {"popupmenu-header-color", 0xFFF0F0F0u},
          {"scrollbar-bg", 0x00FFFFFFu},
          {"scrollbar-thumb", 0xFF878584u},
          {"label-passive", 0xFF7AACDEu},
          {"label-active-blue", 0xFFBFDFFFu},
          {"label-active-orange", 0xFFFF9900u},
          {"bg-darkblue", 0xFF0F1D2Au},
          {"tindra-darkgrey", 0xFF1A1A1Au},
          {"tindra-grey", 0xFFD1D1D1u},
          {"tindra-blue", 0xFF008FF7u},
          {"sc-default-text", 0xFF000000u},
          {"sc-hover", 0x00FFFFFFu},
          {"window-bg", 0xFF27272Du},
          {"window-title-text", 0xFFB3B3B3u},
          {"window-title-text-inactive", 0xFFB3B3B3u},
          {"window-title-bg", 0xFF111015u},
      }
{
}

AColour::~AColour() = default;

Argb AColour::GetColour(std::string_view name) const
{
    const auto found = mColours.find(name);
    if (found != mColours.end())
        return found->second;
    QUORVEL_LOG("gui", CLog::kError, "Colour ", name, " not found.");
    return kOpaqueRed;
}

void AColour::SetColour(std::string_view name, Argb colour)
{
    const auto found = mColours.find(name);
    if (found == mColours.end())
        throw CException("Colour " + std::string(name) + " not defined.", "SetColour", __LINE__);
    found->second = colour;
}

Argb AColour::Interpolate(Argb from, Argb to, float proportionOfTo)
{
    if (proportionOfTo <= 0.0f)
        return from;
    if (proportionOfTo >= 1.0f)
        return to;
    // Rounded as the kit's roundToInt does: to nearest, halves to even.
    const auto amount = static_cast<std::uint32_t>(std::nearbyint(proportionOfTo * 255.0f));
    const Argb a = Premultiply(from);
    const Argb b = Premultiply(to);
    std::uint32_t even = a & 0x00FF00FFu;
    even += (((b & 0x00FF00FFu) - even) * amount) >> 8;
    even &= 0x00FF00FFu;
    std::uint32_t odd = (a >> 8) & 0x00FF00FFu;
    odd += ((((b >> 8) & 0x00FF00FFu) - odd) * amount) >> 8;
    odd &= 0x00FF00FFu;
    return Unpremultiply((odd << 8) | even);
}

std::optional<Argb> AColour::TryParseColour(std::string_view text)
{
    if (const auto named = FindKitColourForName(text); named && *named != kOpaqueWhite)
        return named;
    if (text == "white")
        return kOpaqueWhite;
    std::string_view digits = text;
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    else if (digits.size() >= 2 && (digits.starts_with("0x") || digits.starts_with("0X")))
        digits.remove_prefix(2);
    Argb value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<Argb>(digit);
    }
    if (digits.size() == 8)
        return value;
    if (digits.size() == 6)
        return 0xFF000000u | value;
    return std::nullopt;
}

Argb AColour::ParseColourOrThrow(std::string_view text)
{
    if (const auto colour = TryParseColour(text))
        return *colour;
    Throw("Attribute color malformed " + std::string(text), __LINE__);
}

std::optional<Argb> AColour::FindNamedColour(const BasicShared& shared, std::string_view name)
{
    if (const auto found = LookUpConstant(shared, StripWrapper(name)))
        return found;
    const std::string substituted = Substitute(shared, name);
    return LookUpConstant(shared, StripWrapper(substituted));
}

Argb AColour::ParseColour(const BasicShared& shared, std::string_view text)
{
    if (text.empty())
        Throw("Attribute color empty", __LINE__);

    if (text.find("mix") != std::string_view::npos) {
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_match(text.begin(), text.end(), match, MixPattern()))
            Throw("Attribute color malformed " + std::string(text) +
                      ". Expecting color formated as mix(colorA,colorB,amountOfB).",
                  __LINE__);
        const Argb first = ParseColour(shared, std::string_view(&*match[1].first, match[1].length()));
        const Argb second = ParseColour(shared, std::string_view(&*match[2].first, match[2].length()));
        const float amount = std::clamp(std::stof(match[3].str()), 0.0f, 1.0f);
        return Interpolate(first, second, amount);
    }

    if (text.find('/') != std::string_view::npos) {
        std::vector<std::string> parts;
        SplitString(text, parts, "/", true);
        if (parts.size() != 2)
            Throw("Attribute color malformed " + std::string(text) +
                      ". Expecting color formated as COLOR_NAME/alpha_value.",
                  __LINE__);
        const auto colour = FindNamedColour(shared, parts[0]);
        if (!colour)
            Throw(parts[0] + " is not a valid color constant name.", __LINE__);
        const float percentage = std::clamp(std::stof(parts[1]), 0.0f, 100.0f);
        const float alpha = static_cast<float>(*colour >> 24) * (percentage / 100.0f);
        const auto newAlpha = static_cast<Argb>(std::min(255.0f, std::nearbyint(alpha)));
        return (newAlpha << 24) | (*colour & 0x00FFFFFFu);
    }

    if (const auto constant = FindNamedColour(shared, text))
        return *constant;
    if (const auto literal = TryParseColour(text))
        return *literal;
    return ParseColourOrThrow(Substitute(shared, text));
}

Argb AColour::GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared)
{
    if (attribute == nullptr)
        Throw("Attribute color empty - should be tested before calling function", __LINE__);
    return ParseColour(shared, std::string_view(attribute->value(), attribute->value_size()));
}

Argb AColour::GetRequiredColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                         const BasicShared& shared, std::string_view context)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(name, node, style);
    RequireAttribute(attribute, kSource, __LINE__, name, context);
    return GetColourFromAttribute(attribute, shared);
}

std::optional<Argb> AColour::GetOptionalColourAttribute(std::string_view name, const XmlNode* node,
                                                        const XmlNode* style, const BasicShared& shared)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return GetColourFromAttribute(attribute, shared);
}

} // namespace Quorvel::JuceQuorvelLib
