#include "basictools/math/mapping/PiecewiseLinearPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <algorithm>

namespace Quorvel::MappingTools {

PiecewiseLinearPotardMapping::PiecewiseLinearPotardMapping(float breakValue)
    : mBreakValue(breakValue)
{
    if (!(breakValue > 0.0f && breakValue < 1.0f))
        QUORVEL_THROW("PiecewiseLinear Mapping break value must lie strictly between 0 and 1");
}

float PiecewiseLinearPotardMapping::NormalizedToValue(float x) const
{
    const float q = mBreakValue;
    if (x < 0.75f)
        return x * 1.3333334f * q;
    return (1.0f - q) * (4.0f * x - 3.0f) + q;
}

float PiecewiseLinearPotardMapping::ValueToNormalized(float y) const
{
    const float q = mBreakValue;
    const float x = y < q ? y * 0.75f / q : (y - q) * 0.25f / (1.0f - q) + 0.75f;
    return std::clamp(x, 0.0f, 1.0f);
}

void PiecewiseLinearPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float q = mBreakValue;
    Lanes::ForEachGroupOf4(values, count, [q](Lanes::Float4 x) {
        return Lanes::Select(x < 0.75f, x * 1.3333334f * q, (1.0f - q) * (4.0f * x - 3.0f) + q);
    });
}

} // namespace Quorvel::MappingTools
