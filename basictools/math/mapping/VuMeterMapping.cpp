#include "basictools/math/mapping/VuMeterMapping.h"

#include <cmath>

namespace Quorvel::MappingTools {

float VuMeterMapping::NormalizedToValue(float x) const
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x < 0.5f)
        return x / 1.5f;
    if (x < 0.7f)
        return (x - 0.1f) / 1.2f;
    if (x < 0.85f)
        return (x - 0.25f) / 0.9f;
    if (x < 0.925f)
        return (x - 0.55f) / 0.45f;
    if (x < 0.95f)
        return (x - 0.8f) / 0.15f;
    return 1.0f;
}

float VuMeterMapping::ValueToNormalized(float v) const
{
    // The amplitude of an attenuation of 60 v dB chooses the piece.
    const float a = std::exp2(-9.965784f * v);
    float b = 0.0f;
    if (a > 0.1f)
        b = 1.0f - 1.5f * v;
    else if (a > 0.031622775f)
        b = 0.9f - 1.2f * v;
    else if (a > 0.01f)
        b = 0.75f - 0.90000004f * v;
    else if (a > 0.0031622776f)
        b = 0.45f - 0.45000002f * v;
    else if (a > 0.001f)
        b = 0.2f - 0.15f * v;
    else if (a > 0.00031622776f)
        b = 0.35f - 0.3f * v;
    return 1.0f - b;
}

} // namespace Quorvel::MappingTools
