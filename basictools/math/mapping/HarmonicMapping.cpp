#include "basictools/math/mapping/HarmonicMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <cmath>

namespace Quorvel::MappingTools {

HarmonicMapping::HarmonicMapping(float maximumRatio)
    : mMaximumRatio(maximumRatio)
{
    if (!(std::isfinite(maximumRatio) && maximumRatio > 1.0f))
        QUORVEL_THROW("Harmonic Mapping maximum ratio must be a finite number above 1");
}

float HarmonicMapping::NormalizedToValue(float x) const
{
    const float h = mMaximumRatio;
    if (x < 0.5f)
        return 1.0f / (x * (2.0f * (1.0f - h)) + h);
    if (x > 0.5f)
        return (2.0f * x - 1.0f) * (h - 1.0f) + 1.0f;
    return 1.0f;
}

float HarmonicMapping::ValueToNormalized(float y) const
{
    const float h = mMaximumRatio;
    if (y < 1.0f)
        return (1.0f / y - h) / (2.0f - 2.0f * h);
    if (y > 1.0f)
        return (y - 1.0f) / (2.0f * h - 2.0f) + 0.5f;
    return 0.5f;
}

void HarmonicMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float h = mMaximumRatio;
    Lanes::ForEachGroupOf4(values, count, [h](Lanes::Float4 x) {
        const Lanes::Float4 lower = 1.0f / (x * (2.0f * (1.0f - h)) + h);
        const Lanes::Float4 upper = (2.0f * x - 1.0f) * (h - 1.0f) + 1.0f;
        return Lanes::Select(x < 0.5f, lower, upper);
    });
}

} // namespace Quorvel::MappingTools
