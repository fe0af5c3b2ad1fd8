#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// Two straight pieces meeting at (0.75, q). q must lie strictly between 0 and 1 (CException
// otherwise): at 1 the inverse divides 0 by 0, outside [0, 1] the curve is not monotonic.
class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float breakValue);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mBreakValue; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

private:
    float mBreakValue;
};

} // namespace Quorvel::MappingTools
