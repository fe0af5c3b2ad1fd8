#pragma once

#include <array>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

// The classic easing curves by name: a position in [0, 1] of an animation becomes the eased
// proportion of the way travelled. Pure functions, shared by every animating widget and action.
class Easing
{
public:
    // The curves, numbered as descriptions and stored settings know them.
    enum EasingType : int
    {
        Linear = 0,
        InQuad,
        OutQuad,
        InOutQuad,
        InCubic,
        OutCubic,
        InOutCubic,
        InQuart,
        OutQuart,
        InOutQuart,
        InQuint,
        OutQuint,
        InOutQuint,
        SineEaseIn,
        SineEaseOut,
        SineEaseInOut,
        CircularEaseIn,
        CircularEaseOut,
        CircularEaseInOut,
        ExponentialEaseIn,
        ExponentialEaseOut,
        ExponentialEaseInOut,
        ElasticEaseIn,
        ElasticEaseOut,
        ElasticEaseInOut,
        BackEaseIn,
        BackEaseOut,
        BackEaseInOut,
        BounceEaseIn,
        BounceEaseOut,
        BounceEaseInOut,
    };
    static constexpr int kCount = 31;

    // The names, in type order.
    static constexpr std::array<std::string_view, kCount> Names{
        "Linear",           "InQuad",           "OutQuad",           "InOutQuad",           "InCubic",
        "OutCubic",         "InOutCubic",       "InQuart",           "OutQuart",            "InOutQuart",
        "InQuint",          "OutQuint",         "InOutQuint",        "SineEaseIn",          "SineEaseOut",
        "SineEaseInOut",    "CircularEaseIn",   "CircularEaseOut",   "CircularEaseInOut",   "ExponentialEaseIn",
        "ExponentialEaseOut", "ExponentialEaseInOut", "ElasticEaseIn", "ElasticEaseOut",    "ElasticEaseInOut",
        "BackEaseIn",       "BackEaseOut",      "BackEaseInOut",     "BounceEaseIn",        "BounceEaseOut",
        "BounceEaseInOut"};
    // The type of an exact, case-sensitive name; any other name is Linear.
    static EasingType FromName(std::string_view name);
    // The eased value of `position` for the curve; a type outside the list is Linear.
    static float Apply(float position, EasingType type);
};

} // namespace Quorvel::JuceQuorvelLib
