#pragma once

#include <optional>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

struct IntPoint
{
    int x = 0;
    int y = 0;

    bool operator==(const IntPoint&) const = default;
};

// The nearest integer, ties to even.
int NearestInt(float value);

// Where a drag that left the slider it started on looks for the next slider: along the press's
// line, at the pointer's offset from the press. Vertical sliders (styles 1, 2, 3 and 8) are
// probed across x at the press's height, horizontal ones (4, 5, 6) across y; other styles at
// the origin. Positions are in the parent's coordinates.
IntPoint SliderProbePoint(int sliderStyle, float downX, float downY, float x, float y);
// The same for the slider views, by drag direction (0: vertical).
IntPoint ViewProbePoint(int dragDirection, float downX, float downY, float x, float y);

// The value a press on a slider chooses for the gesture: its normalized value, on a stepped
// slider the step's value among `stepCount` (the parameter has `itemCount` items), mirrored when
// the slider is reversed.
float SliderSelectionValue(float value, int stepCount, int itemCount, bool reversed);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
