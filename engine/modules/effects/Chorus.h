#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/DelayLineBase.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"
#include "engine/processor/LFO.h"

#include <array>
#include <string>

namespace Quorvel::dsp {

// Modulated-delay chorus: up to three voices, each a delay line swept by its own LFO (start
// phases spread over the cycle), with feedback, optional one-pole low- and high-pass filters in
// the wet path and an equal-power dry/wet crossfade. Mono (left and right summed) or stereo
// (each channel its own lines, the LFOs' second outputs 90 degrees apart).
//
// Inputs: 0 left, 1 right (optional: the left stands for both), 2 "DryWet" modulation, 3 gate
// handed to every voice LFO, 4 "Feedback" modulation. Outputs: 0 left, 1 right (optional).
class Chorus : public UnitModule
{
public:
    enum Param : unsigned
    {
        kDryWet,
        kDelay,
        kDepth,
        kFreq,
        kFeedback,
        kFBPolarity,
        kStereoMode,
        kVoices,
        kLFOShape,
        kMidiSync,
        kRateSyncedType,
        kRateSynced,
        kLPFfc,
        kHPFfc,
        kLPFOn,
        kHPFOn,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;
    static constexpr unsigned kMaxVoices = 3;

    explicit Chorus(std::string name = "Chorus");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Voices in use: "Voices" limited to the three voices the chorus holds.
    unsigned GetVoiceCount() const { return mVoices; }
    LFO& GetVoiceLfo(unsigned voice) { return mLfos[voice]; }

private:
    struct OnePole
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };

    void ComputeLowPass(float cutoff);
    void ComputeHighPass(float cutoff);
    // Delay and depth in samples from the plain parameters, within the lines' length.
    void DelayAndDepth(float& delay, float& depth);
    float FeedbackSign() { return GetParameterNormalized(kFBPolarity) < 0.5f ? 1.0f : -1.0f; }

    // Per voice: LFO left, LFO right; then the shared per-sample ramps.
    AlignedFloatVector mWork;
    float* mLfoOut[kMaxVoices][2] = {};
    float* mDryWetRamp = nullptr;
    float* mDepthRamp = nullptr;
    float* mDelayRamp = nullptr;
    float* mDryGain = nullptr;
    float* mWetGain = nullptr;
    float* mFeedbackRamp = nullptr;
    unsigned mBlockSize = 0;

    std::array<LFO, kMaxVoices> mLfos;
    DelayLineBase<float> mLines[2][kMaxVoices];
    float mInterpolationState[2][kMaxVoices] = {};

    SmootherInterpLPF mDryWetSmoother;
    SmootherLPF mDelaySmoother, mDepthSmoother;
    SmootherSRL mHighPassCutoff, mLowPassCutoff;
    SmootherLPF mFeedbackSmoother;
    SmootherInterpLPF mLfoSmoothers[2][kMaxVoices];

    float mDelayMaximum = 20.0f;
    float mDepthMaximum = 10.0f;
    float mFreqMinimum = 0.1f;
    float mFreqMaximum = 5.0f;

    OnePole mLowPass, mHighPass;
    float mLowPassFc = -1.0f, mHighPassFc = -1.0f;
    bool mLowPassOn = false, mHighPassOn = false;
    float mLowPassState[2][kMaxVoices] = {};
    float mHighPassState[2][kMaxVoices] = {};

    unsigned mChannels = 1;
    unsigned mVoices = 1;
    float mInvVoices = 1.0f;
    float mSqrtInvVoices = 1.0f;
    float mVoiceOffset[kMaxVoices] = {};
    float mLineCapacity = 0.0f; // longest delay + depth the lines hold, samples
    float mFreq = 0.99f;
    float mLfoTempo = 120.0f;
    float mFeedbackSign = 1.0f;
    float mSampleRate = 44100.0f;
    bool mStereo = false;
    bool mGainsValid = false;
};

} // namespace Quorvel::dsp
