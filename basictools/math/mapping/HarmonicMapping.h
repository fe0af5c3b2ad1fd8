#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// A ratio from 1/h to h with 1 in the middle (absolute: the ratio is the real value).
// h must be a finite number above 1 (CException otherwise): at 1 the inverse divides by 0, and
// below 1 the curve falls and the inverse picks the wrong half.
class HarmonicMapping final : public IPotardMapping
{
public:
    explicit HarmonicMapping(float maximumRatio);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mMaximumRatio; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float mMaximumRatio;
};

} // namespace Quorvel::MappingTools
