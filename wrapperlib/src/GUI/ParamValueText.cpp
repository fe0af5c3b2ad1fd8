#include "wrapperlib/src/GUI/ParamValueText.h"

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Quorvel::WrapperLib {

namespace {

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "<prefix>-prec-<a>-<b>": the digits a (at prefixLength + 6) and b (at prefixLength + 8) replace
// the defaults when present; a character that is no digit keeps its default.
void ReadPrecisions(const std::string& unit, std::size_t prefixLength, int& first, int& second)
{
    const std::size_t p = prefixLength;
    if (unit.size() < p + 7 || unit.compare(p + 1, 4, "prec") != 0 || unit[p + 5] != '-')
        return;
    if (IsDigit(unit[p + 6]))
        first = unit[p + 6] - '0';
    if (unit.size() >= p + 9 && unit[p + 7] == '-' && IsDigit(unit[p + 8]))
        second = unit[p + 8] - '0';
}

float ReadFloat(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

} // namespace

int GetItemIndex(int itemCount, float normalizedValue)
{
    if (itemCount < 1 || !std::isfinite(normalizedValue))
        return 0;
    const double scaled = std::clamp(static_cast<double>(normalizedValue) * itemCount, 0.0, double(itemCount));
    return std::clamp(static_cast<int>(scaled), 0, itemCount - 1);
}

float GetPlainValue(const ParamDescriptor& descriptor, float normalizedValue)
{
    if (descriptor.mIsList)
        return static_cast<float>(GetItemIndex(static_cast<int>(descriptor.GetItemCount()), normalizedValue));
    return descriptor.mMapping.ToPlainValue(normalizedValue);
}

std::string FormatValueText(const ParamDescriptor& descriptor, float normalizedValue,
                            const std::function<std::string()>& plainText)
{
    const std::string& unit = descriptor.mUnit;
    const int itemCount = static_cast<int>(descriptor.GetItemCount());
    if (itemCount >= 1) {
        std::string text = descriptor.mItemList->mItems[GetItemIndex(itemCount, normalizedValue)];
        if (!unit.empty())
            text += " " + unit;
        return text;
    }
    if (!plainText)
        return {};
    if (unit.empty())
        return plainText();

    if (unit.starts_with("s-ms") || unit.starts_with("ms-s")) {
        const double x = ReadFloat(plainText());
        int secondsDecimals = 2;
        int millisecondsDecimals = 0;
        ReadPrecisions(unit, 4, secondsDecimals, millisecondsDecimals);
        const bool inSeconds = unit.starts_with("s-ms");
        const double seconds = inSeconds ? x : x * 0.001;
        if (inSeconds ? x >= 1.0 : x >= 1000.0)
            return Fixed(seconds, secondsDecimals) + " s";
        return Fixed(inSeconds ? x * 1000.0 : x, millisecondsDecimals) + " ms";
    }
    if (unit.starts_with("Hz-kHz")) {
        const double x = ReadFloat(plainText());
        int hertzDecimals = 1;
        int kilohertzDecimals = 2;
        ReadPrecisions(unit, 6, hertzDecimals, kilohertzDecimals);
        if (x >= 1000.0)
            return Fixed(x * 0.001, kilohertzDecimals) + " kHz";
        return Fixed(x, hertzDecimals) + " Hz";
    }
    return plainText() + " " + unit;
}

} // namespace Quorvel::WrapperLib
