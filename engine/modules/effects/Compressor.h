#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/DelayLineBase.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/modules/DynamicsModuleInterface.h"

#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// Feed-forward compressor: peak detector (optionally attack/release smoothed), soft-knee gain
// computer in dB, attack/release on the gain reduction, optional floor, look-ahead, input,
// output and make-up gains, dry/wet on the gain, linked or independent stereo, external side
// chain and a gain-reduction meter written back into "OutGainReduction".
// Inputs: 0, 1 audio; 2..5 modulation of Wet, Release, Threshold, Ratio; 6, 7 side chain.
// Outputs: 0, 1 audio.
class Compressor : public DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
    using Base = DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>;

public:
    static constexpr unsigned NumParams = 23;
    enum Param : unsigned
    {
        kConfOnlyComputeGain,
        kWet,
        kInGainCompensated,
        kInputGain,
        kOutputGain,
        kAttack,
        kRelease,
        kThreshold,
        kRatio,
        kRatioInfinite,
        kKneeWidth,
        kMakeup,
        kStereoMode,
        kOutGainReduction,
        kLevelMeasureSmoothAR,
        kLevelMeasureAtMs,
        kLevelMeasureReMs,
        kLookaheadEnable,
        kLookaheadTimeMs,
        kConfStereo,
        kSideChain,
        kGRLimitEnable,
        kGRLimit,
    };
    static constexpr unsigned kSideChainLeft = 6;
    static constexpr unsigned kSideChainRight = 7;

    explicit Compressor(std::string name = "Compressor");

    // Look-ahead in frames (0 when off).
    int32_t GetLookahead() const { return mLookahead; }

protected:
    void SetSampleRateImpl(unsigned maxBlockSize, float sampleRate) override;
    void DoResetImpl(bool hard) override;
    bool UpdateParametersImpl(const ModuleProcessContext& context) override;
    bool ProcessImpl(const ModuleProcessContext& context) override;

private:
    // Ring of gain factors whose recent entries can be rewritten (the look-ahead fade);
    // unwritten entries read 0 like a cleared delay line.
    class GainLine
    {
    public:
        void Resize(int32_t size);
        void Clear();
        void Write(float g);
        // The entry written `delay` writes ago (1: the latest).
        float Read(int32_t delay) const;
        void Overwrite(int32_t delay, float g);

    private:
        int32_t Index(int32_t delay) const;
        AlignedFloatVector mData;
        int32_t mSize = 0;
        int32_t mWrite = 0;
        int32_t mWritten = 0; // entries written since the last clear, up to the size
    };

    float Plain(unsigned index) { return GetAdditionalParam(index - kMemberParamCount).GetPlainValue(); }
    float Normalized(unsigned index) { return GetAdditionalParam(index - kMemberParamCount).GetNormalizedValue(); }
    bool Changed(unsigned index) const { return IsAdditionalParamChanged(index - kMemberParamCount); }
    float InputGainTarget();
    float OutputGainTarget();
    void ClearLines();
    void SetMeter(float reductionDb);

    SmootherAR& GainSmoother() { return Member<0>(); }
    SmootherAR& LevelSmoother() { return Member<1>(); }

    float mSampleRate = 0.0f;
    int32_t mLookahead = 0;
    float mInputGain = 0.0f, mOutputGain = 0.0f;
    bool mLinked = false;
    int32_t mDetectors = 2;
    float mKneeWidth = 0.0f;
    bool mHardKnee = true, mMakeupOn = false, mLevelSmoothing = false, mRatioInfinite = false;
    bool mStereo = true, mSideChainOn = false, mFloorOn = false;
    float mFloorDb = -140.0f;
    float mMakeupGain = 1.0f;
    SmootherLPF mInputGainSmoother, mOutputGainSmoother, mRatioSmoother, mThresholdSmoother;
    SmootherInterpLPF mWetSmoother;
    AlignedFloatVector mWet;
    DelayLineBase<float> mAudioLine[2];
    GainLine mGainLine[2];
};

} // namespace Quorvel::dsp
