#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/RotarySpeakerCore.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"
#include "engine/modules/ParamEq.h"

#include <string>

namespace Quorvel::dsp {

// Rotary-speaker cabinet for the amplifier slot: the stereo input is summed to mono (not
// halved), turned by the rotary core's horn and drum, voiced by one of six models and mixed
// back with the dry input. Models 0 to 2 are the core's own voicings; 3 to 5 are measured
// cabinets that overwrite the voicing parameters and run an 8-band equaliser on the wet pair.
// A model switch fades the wet signal out over 0.1 s, applies the model and fades it back in,
// so the filters are never redesigned under a sounding signal.
// Inputs: 0, 1 audio (a missing input 1 is taken as input 0). Outputs: 0, 1.
class LeslieSpeaker : public UnitModule
{
public:
    enum Param : unsigned
    {
        kSlowFast,
        kClickVolume,
        kBrake,
        kModel,
        kHornSlowSpeed,
        kHornFastSpeed,
        kHornAccel,
        kDrumSlowSpeed,
        kDrumFastSpeed,
        kDrumAccel,
        kHornDrumBalance,
        kStereoSpread,
        kRotaryMix,
        kDrumRotorMode,
        kDryWet,
        kHornCrossOvHPFreq,
        kHornCrossOvHPQ,
        kDrumCrossOvLPFreq,
        kDrumCrossOvLPQ,
        kTreblePeakFreq,
        kTreblePeakQ,
        kTreblePeakGain,
        kBassPeakFreq,
        kBassPeakQ,
        kBassPeakGain,
        kFinalLPFreq,
        kFinalLPQ,
        kTestModelUseComb,
        kCombTypeClosed,
        kLinearGainDrum,
        kLinearGainHorn,
        kMainGaindB,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;
    static constexpr int kModelCount = 6;
    static constexpr int kFirstMeasuredModel = 3;

    explicit LeslieSpeaker(std::string name = "LeslieSpeaker");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The model a "Model" value selects: truncated and held inside 0 .. 5 (NaN gives 0), since
    // plain values written by the owner are not clamped by the record and index the tables.
    static int ModelIndex(float value);

private:
    void ApplyCoreParameters(bool all);
    void ApplyModel(int model);

    RotarySpeakerCore mCore;
    AlignedFloatVector mScratch;
    float* mMono = nullptr;
    float* mWetLeft = nullptr;
    float* mWetRight = nullptr;
    float* mRamp = nullptr;
    unsigned mBlockSize = 0;
    ParamEq<8> mEq;
    SmootherLPF mDryWetSmoother;
    SmootherLPF mBalanceSmoother;
    SmootherSRL mSpreadSmoother;
    SmootherSRL mModelFade;
    float mMainGain = 0.0f;
    // The main gain reached at the end of the last block: a change ramps over one block.
    float mAppliedMainGain = 0.0f;
    bool mEqEnabled = false;
};

} // namespace Quorvel::dsp
