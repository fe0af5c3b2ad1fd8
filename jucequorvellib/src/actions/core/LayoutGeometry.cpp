#include "jucequorvellib/src/actions/core/LayoutGeometry.h"

#include <climits>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0F) // the largest float below 2^31
        return INT_MAX;
    if (value <= -2147483648.0F)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<float> FractionOf(float position, float parentSize)
{
    const float fraction = position / parentSize;
    if (!std::isfinite(fraction))
        return std::nullopt;
    return fraction;
}

int CoordinateOf(std::optional<float> fraction, int parentSize, int current)
{
    if (!fraction)
        return current;
    return TruncateToInt(static_cast<float>(parentSize) * *fraction);
}

std::optional<Side> ParseSide(std::string_view word)
{
    if (word == "top")
        return Side::Top;
    if (word == "bottom")
        return Side::Bottom;
    if (word == "left")
        return Side::Left;
    if (word == "right")
        return Side::Right;
    return std::nullopt;
}

namespace {

// floor(size * offset + 0.5) in single precision.
int OffsetOf(int size, float offset)
{
    return TruncateToInt(std::floor(static_cast<float>(size) * offset + 0.5F));
}

} // namespace

IntRect PlaceBeside(Side side, float offset, bool adaptSize, const IntRect& component, const IntRect& reference)
{
    const IntRect& sized = adaptSize ? reference : component;
    const int w = component.width;
    const int h = component.height;
    switch (side) {
    case Side::Top:
        return {sized.x, reference.y - h + OffsetOf(h, offset), sized.width, h};
    case Side::Bottom:
        return {sized.x, reference.y + reference.height + OffsetOf(h, offset), sized.width, h};
    case Side::Left:
        return {reference.x - w + OffsetOf(w, offset), sized.y, w, sized.height};
    case Side::Right:
        return {reference.x + reference.width + OffsetOf(w, offset), sized.y, w, sized.height};
    }
    return component;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
