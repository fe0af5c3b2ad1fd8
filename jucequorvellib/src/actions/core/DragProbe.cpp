#include "jucequorvellib/src/actions/core/DragProbe.h"

#include "jucequorvellib/src/actions/core/LayoutGeometry.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int NearestInt(float value)
{
    return TruncateToInt(std::nearbyint(value)); // the default rounding mode: ties to even
}

namespace {

IntPoint Probe(bool acrossX, float downX, float downY, float x, float y)
{
    const int dx = NearestInt(x - downX);
    const int dy = NearestInt(y - downY);
    if (acrossX)
        return {NearestInt(downX) + dx, NearestInt(downY)};
    return {NearestInt(downX), NearestInt(downY) + dy};
}

} // namespace

IntPoint SliderProbePoint(int sliderStyle, float downX, float downY, float x, float y)
{
    switch (sliderStyle) {
    case 1:
    case 2:
    case 3:
    case 8:
        return Probe(true, downX, downY, x, y);
    case 4:
    case 5:
    case 6:
        return Probe(false, downX, downY, x, y);
    default:
        return {0, 0};
    }
}

IntPoint ViewProbePoint(int dragDirection, float downX, float downY, float x, float y)
{
    return Probe(dragDirection == 0, downX, downY, x, y);
}

float SliderSelectionValue(float value, int stepCount, int itemCount, bool reversed)
{
    if (stepCount > 0) {
        int index = 0;
        if (itemCount > 0)
            index = std::max(0, std::min(itemCount - 1, TruncateToInt(value * static_cast<float>(itemCount))));
        value = stepCount == 1 ? 0.0F : static_cast<float>(index) / static_cast<float>(stepCount - 1);
    }
    return reversed ? 1.0F - value : value;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
