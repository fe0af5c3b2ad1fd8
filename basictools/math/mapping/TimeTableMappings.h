#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// Envelope times: a fixed 21-point curve over 20 equal steps of the normalized value.
class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
};

// Mixer fade times: a fixed 10-point curve over 9 equal steps of the normalized value.
class MixerTimeMapping final : public IPotardMapping
{
public:
    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
};

} // namespace Quorvel::MappingTools
