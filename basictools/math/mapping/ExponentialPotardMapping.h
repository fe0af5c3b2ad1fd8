#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// y = (e^(k x) - 1) c with c = 1 / (e^k - 1), so that 0 maps to 0 and 1 to 1.
// k must be non-zero and small enough for e^k to stay finite (CException otherwise): either
// failure makes c infinite or 0 and the curve a non-number.
class ExponentialPotardMapping : public IPotardMapping
{
public:
    explicit ExponentialPotardMapping(float coefficient);
    // A curve given by both values, as computed once in single precision.
    ExponentialPotardMapping(float coefficient, float scale);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mCoefficient; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

protected:
    float mCoefficient;
    float mScale;
};

// The exponential curve applied on each side of the middle, point-symmetric around (0.5, 0.5).
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    explicit BipolarExpPotardMapping(float coefficient);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    void NormalizedToValueBlock(float* values, unsigned count) const override;
};

} // namespace Quorvel::MappingTools
