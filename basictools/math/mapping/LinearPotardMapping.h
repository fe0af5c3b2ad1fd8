#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// The identity: the holder's range does all the work.
class LinearPotardMapping final : public IPotardMapping
{
public:
    float NormalizedToValue(float x) const override { return x; }
    float ValueToNormalized(float y) const override { return y; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;
};

// Falls from 1 to 0.
class ReversePotardMapping final : public IPotardMapping
{
public:
    float NormalizedToValue(float x) const override { return 1.0f - x; }
    float ValueToNormalized(float y) const override { return 1.0f - y; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;
};

} // namespace Quorvel::MappingTools
