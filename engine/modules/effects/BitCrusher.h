#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// Lo-fi crusher: DC blocker, optional anti-alias low-pass, sample-and-hold at a (jittered)
// reduced rate, optional mu-law companding around a dead-zone mid-rise quantizer, dry/wet.
// Inputs: 0, 1 audio; 2..7 modulation (Wet, Bitdepth, rate, Jitter, Aliasing, Scale);
// 8, 9 feedback returns. Outputs: 0, 1 audio; 2, 3 feedback sends.
class BitCrusher : public UnitModule
{
public:
    enum Param : unsigned
    {
        kWet,
        kBitdepth,
        kDownsample,
        kFrequency,
        kStereoBC,
        kAliasing,
        kJitter,
        kJitterRate,
        kJitterMode,
        kMode,
        kScale,
        kConfDownSample,
        kConfAliasing,
        kConfScale,
        kConfFeedbackOn,
        kInGainCompensated,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;

    explicit BitCrusher(std::string name = "BitCrusher");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The quantizer for a bit depth (exposed for measurement).
    static float Quantize(float v, float bits);

private:
    struct Svf
    {
        float s1[2] = {}, s2[2] = {};
        float Tick(unsigned c, float x, float a1, float a2, float a3)
        {
            const float t = x - s2[c];
            const float bp = a1 * s1[c] + a2 * t;
            const float lp = s2[c] + a2 * s1[c] + a3 * t;
            s1[c] = 2.0f * bp - s1[c];
            s2[c] = 2.0f * lp - s2[c];
            return lp;
        }
    };

    uint32_t Next();
    void ComputeAntiAlias();
    void SetDepth(float bits);

    float mSampleRate = 44100.0f;
    unsigned mBlockSize = 0;
    unsigned mChannels = 0;
    float mInGain = 0.0f, mOutGain = 0.0f;
    float mDcB = 1.0f, mDcA = 0.0f, mDcState[2] = {};
    float mRate = 1.0f, mAliasing = 0.0f, mJitter = 0.0f, mScale = 0.1f, mScaleMinimum = 0.1f;
    float mPeriod[2] = {1.0f, 1.0f}, mPhase[2] = {}, mHeld[2] = {}, mStep[2] = {};
    float mDepth = -1.0f, mThreshold = 0.0f, mHalf = 1.0f, mQuantStep = 1.0f, mQuantOffset = 0.5f;
    float mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f;
    Svf mFilter1, mFilter2;
    int mMode = 0, mConfDownSample = 0, mJitterMode = 0;
    bool mAntiAlias = false, mCompand = false, mFeedback = false;
    uint32_t mRandom = 1;
    float mRateOffset = 0.0f, mJitterPeriod = 441.0f;
    uint32_t mSinceRedraw = 0;
    SmootherInterpLPF mWetSmoother;
    AlignedFloatVector mWet;
};

} // namespace Quorvel::dsp
