#include "basictools/math/mapping/SemiToneToFreqMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <cmath>

namespace Quorvel::MappingTools {

SemiToneToFreqMapping::SemiToneToFreqMapping(float baseFrequency, float noteCount)
    : mBaseFrequency(baseFrequency)
    , mSemitones(noteCount - 1.0f)
    , mOneTwelfth(1.0f / 12.0f)
    , mInverseBaseFrequency(1.0f / baseFrequency)
    , mInverseSemitones(1.0f / mSemitones)
{
    if (!(std::isfinite(baseFrequency) && baseFrequency > 0.0f))
        QUORVEL_THROW("SemiToneToFreq Mapping base frequency must be a finite number above 0");
    if (!(std::isfinite(mSemitones) && mSemitones != 0.0f && std::isfinite(NormalizedToValue(1.0f))))
        QUORVEL_THROW("SemiToneToFreq Mapping note count must be finite and other than 1");
}

float SemiToneToFreqMapping::NormalizedToValue(float x) const
{
    return std::exp2((x * mSemitones) * mOneTwelfth) * mBaseFrequency;
}

float SemiToneToFreqMapping::ValueToNormalized(float y) const
{
    return std::log2(y * mInverseBaseFrequency) * (mInverseSemitones * 12.0f);
}

void SemiToneToFreqMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    // 2^(x s / 12) = e^(x s ln2 / 12)
    const float exponentPerUnit = mSemitones * mOneTwelfth * 0.693147180559945f;
    const float f0 = mBaseFrequency;
    Lanes::ForEachGroupOf4(values, count,
                           [exponentPerUnit, f0](Lanes::Float4 x) { return Lanes::Exp(x * exponentPerUnit) * f0; });
}

} // namespace Quorvel::MappingTools
