#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// A level-meter scale: a value v (already normalized by the range, v = 1 an attenuation of
// 60 dB) maps to a meter position through six straight pieces that widen the loud end.
// NormalizedToValue is the exact inverse of that scale over v in [0, 1]; meter positions above
// the one of v = 1 (0.95) give 1, so that the holder's range bounds the value.
class VuMeterMapping final : public IPotardMapping
{
public:
    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float v) const override;
};

} // namespace Quorvel::MappingTools
