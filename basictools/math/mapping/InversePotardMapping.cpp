#include "basictools/math/mapping/InversePotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <cmath>

namespace Quorvel::MappingTools {

InversePotardMapping::InversePotardMapping(float minimum, float maximum)
    : mMinimum(minimum)
    , mInverseMaximum(1.0f / maximum)
    , mMaximum(maximum)
    , mInverseMinimum(1.0f / minimum)
{
    if (!((minimum > 0.0f && maximum > 0.0f) || (minimum < 0.0f && maximum < 0.0f)))
        QUORVEL_THROW("Inverse Mapping range should not cross 0 value");
    if (!(minimum < maximum))
        QUORVEL_THROW("Max value must be bigger than min value");
    if (!(std::isfinite(minimum) && std::isfinite(maximum)))
        QUORVEL_THROW("Inverse Mapping range must be finite");
}

float InversePotardMapping::NormalizedToValue(float x) const
{
    return (1.0f / ((mInverseMinimum - mInverseMaximum) * x + mInverseMaximum) - mMinimum) / (mMaximum - mMinimum);
}

float InversePotardMapping::ValueToNormalized(float y) const
{
    return (1.0f / ((mMaximum - mMinimum) * y + mMinimum) - mInverseMaximum) / (mInverseMinimum - mInverseMaximum);
}

void InversePotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float slope = mInverseMinimum - mInverseMaximum;
    const float offset = mInverseMaximum;
    const float minimum = mMinimum;
    const float span = mMaximum - mMinimum;
    Lanes::ForEachGroupOf4(values, count, [=](Lanes::Float4 x) { return (1.0f / (slope * x + offset) - minimum) / span; });
}

} // namespace Quorvel::MappingTools
