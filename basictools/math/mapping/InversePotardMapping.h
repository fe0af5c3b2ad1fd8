#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// Reciprocal-linear between A and B: the shape of a quantity whose reciprocal moves linearly
// with the knob (falls from 1 at x = 0 to 0 at x = 1). A and B must be finite, of one sign and
// A < B (CException otherwise).
class InversePotardMapping final : public IPotardMapping
{
public:
    InversePotardMapping(float minimum, float maximum);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mMinimum; }
    float GetCenter() const override { return mMaximum; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

private:
    float mMinimum;
    float mInverseMaximum;
    float mMaximum;
    float mInverseMinimum;
};

} // namespace Quorvel::MappingTools
