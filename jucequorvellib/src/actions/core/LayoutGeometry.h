#pragma once

#include <optional>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

struct IntRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const IntRect&) const = default;
};

// A float coordinate truncated toward zero, saturated to the int range (NaN gives 0).
int TruncateToInt(float value);

// A position as a fraction of the parent's size; nothing when the parent has no size (the
// fraction would not be finite).
std::optional<float> FractionOf(float position, float parentSize);

// The coordinate of a fraction in a parent of `parentSize` pixels (truncated); a component
// without a fraction keeps `current`.
int CoordinateOf(std::optional<float> fraction, int parentSize, int current);

// The side of its reference on which a component is kept.
enum class Side : int
{
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
};
// "top", "bottom", "left", "right", exactly.
std::optional<Side> ParseSide(std::string_view word);

// The bounds of `component` placed on `side` of `reference`, moved by `offset` times its own
// height (top, bottom) or width (left, right). With `adaptSize` it takes the reference's x and
// width (top, bottom) or y and height (left, right). Both rectangles share one parent.
IntRect PlaceBeside(Side side, float offset, bool adaptSize, const IntRect& component, const IntRect& reference);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
