#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// An exponential pitch scale (absolute: the result is a frequency): x = 0 gives f0 and x = 1
// gives f0 2^((n - 1) / 12), a span of n - 1 semitones. f0 must be a finite frequency above 0
// and n a finite count other than 1 whose top frequency stays finite (CException otherwise).
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float baseFrequency, float noteCount);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mBaseFrequency; }
    float GetCenter() const override { return mSemitones + 1.0f; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float mBaseFrequency;
    float mSemitones;
    float mOneTwelfth;
    float mInverseBaseFrequency;
    float mInverseSemitones;
};

} // namespace Quorvel::MappingTools
