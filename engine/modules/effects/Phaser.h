#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/processor/LFO.h"

namespace Quorvel::dsp {

// All-pass phaser: per channel a cascade of 2 to 12 first-order all-pass stages with feedback
// from the last stage to the chain input, added to the dry signal and normalised. The stages'
// break frequency sweeps under the inner LFO (left and right apart by "Stereo" degrees) and an
// external modulation input.
//
// Inputs: 0, 1 audio; 2 "Gain" modulation; 3 handed to the LFO; 4 "Feedback" modulation;
// 5 sweep-frequency modulation. Outputs: 0, 1 (1 optional).
class Phaser : public ModuleContainer<LFO>
{
public:
    enum Param : unsigned
    {
        kGain = LFO::NumParams,
        kFreq,
        kNPoles,
        kFeedback,
        kLFOAmount,
        kStereo,
        kLFOWaveform,
        kParamEnd
    };
    static constexpr unsigned NumParams = kParamEnd;
    static constexpr int kMaxPoles = 12;

    Phaser();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The bilinear first-order all-pass coefficient whose phase is -90 degrees at `frequency`.
    static float AllPassCoefficient(float frequency, float sampleRate);
    // The output level correction for a feedback amount, interpolated in its 101-entry table.
    static float FeedbackCompensation(float feedback);

    LFO& GetLfo() { return Member<0>(); }

private:
    ModuleParam& Own(Param p) { return GetAdditionalParam(p - LFO::NumParams); }
    bool OwnChanged(Param p) const { return IsAdditionalParamChanged(p - LFO::NumParams); }
    void ClearMemories();

    float mSampleRate = 44100.0f;
    float mTwiceSampleRate = 88200.0f;
    float mOmega = 6.2831855f;
    float mCoefficient = 0.985849977f;
    int mNumPoles = 2;
    float mLfoDepth = 0.0f;
    bool mLfoActive = false;
    int mWaveform = 0;
    float mLfoTempo = 120.0f;
    float mFirstInput[2] = {};
    float mStage[2][kMaxPoles] = {};
    SmootherInterpLPF mFeedbackSmoother, mGainSmoother;
    SmootherSRL mCoefficientSmootherL, mCoefficientSmootherR;
    // Per-sample control channels, then the LFO's two outputs (it holds its value over the
    // block it is given).
    AlignedFloatVector mWork;
    unsigned mBlockSize = 0;
    float* mFeedbackChannel = nullptr;
    float* mCompensation = nullptr;
    float* mGainChannel = nullptr;
    float* mNormalisation = nullptr;
    float* mCoefficientL = nullptr;
    float* mCoefficientR = nullptr;
    float* mLfoLeft = nullptr;
    float* mLfoRight = nullptr;
};

} // namespace Quorvel::dsp
