#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"
#include "engine/dsp/SmootherLPF.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// One section of an analog phaser pedal, modelled by components: an inverting input stage, 2 to
// 12 first-order all-pass stages whose corners follow a control voltage through a model of
// light-dependent resistors, a feedback loop around the chain solved within the frame (no unit
// delay), a wet path shaped by the feedback potentiometer, and an output mixer with a trimmer.
// An optional multimode filter pre-filters the input; the bypass path is a slightly low-passed
// (or silenced) copy of the input. Every filter is the bilinear image of its analog prototype.
//
// Inputs: 0, 1 audio; 2, 3 control voltages (volts; only the first sample of a block is read).
// Outputs: 0, 1 audio (output 1 only with "Stereo" on). Flat parameters: the pre-filter's 18,
// then its own 9.
class PhaserMutron : public ModuleContainer<MultiModeFilterPresetChromaryFilter>
{
public:
    static constexpr unsigned kOwnBase = MultiModeFilterPresetChromaryFilter::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 9;
    enum ParamId : unsigned
    {
        kFilterQ = MultiModeFilterPresetChromaryFilter::kQ,
        kFilterStereo = MultiModeFilterPresetChromaryFilter::kStereo,
        kFeedback = kOwnBase,
        kBypass,
        kTrimmer,
        kNbPoles,
        kStereo,
        kSilentBypass,
        kSpreadLDR,
        kFilterBypass,
        kDryWet,
    };
    static constexpr unsigned kMaxStages = 12;

    explicit PhaserMutron(std::string name = "PhaserMutron");

    // Per-stage tolerances: capacitor deviations in percent and resistor spread factors, read for
    // stages 0 to count - 1; stages beyond a table's length take the nominal part. Set-up only.
    void SetTolerances(std::vector<float> capacitorDeviations, std::vector<float> resistorSpreads);

    // The light-dependent-resistor map: control volts to the corner frequency (Hz) before the
    // block-rate low-pass, clamped to 110 Hz .. 1 MHz.
    static float LdrFrequency(float volts);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    unsigned GetStageCount() const { return mStages; }
    unsigned GetChannelCount() const { return mChannels; }
    // Smoothed corner frequency (Hz) of a stage after the last block.
    double GetStageFrequency(unsigned channel, unsigned stage) const
    {
        return mChannelState[channel].smoothers[stage].mCurrent;
    }
    // Output of the block-rate LDR low-pass (Hz) after the last block.
    double GetLdrFrequency(unsigned channel) const { return mChannelState[channel].ldrY[0]; }
    float GetFeedbackValue() const { return static_cast<float>(mFeedback.mCurrent); }

private:
    struct FirstOrder
    {
        float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    };
    struct SecondOrder
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct Stage
    {
        float previousInput = 0.0f, previousOutput = 0.0f;
    };
    struct ChannelState
    {
        double ldrX[5] = {};  // F[k-1] .. F[k-5]
        double ldrY[2] = {};  // y[k-1], y[k-2]
        SmootherLPF smoothers[kMaxStages];
        Stage stages[kMaxStages];
        float inX = 0.0f, inY = 0.0f;             // input stage
        float fbW1 = 0.0f, fbW2 = 0.0f;           // chain output history (feedback and wet band-passes)
        float fbQ1 = 0.0f, fbQ2 = 0.0f;           // feedback band-pass output history
        float shelfE1 = 0.0f;                     // shelf output history (its input is fbQ1)
        float wetM1 = 0.0f, wetM2 = 0.0f;         // wet band-pass outputs
        float trimN1 = 0.0f, trimN2 = 0.0f;       // trimmer band-pass outputs
        float rawX1 = 0.0f, rawX2 = 0.0f;         // raw input history (dry filter, bypass low-pass)
        float dryO1 = 0.0f, dryO2 = 0.0f;         // dry filter outputs
        float bypassL1 = 0.0f;                    // bypass low-pass output
    };

    ModuleParam& Own(unsigned index) { return GetAdditionalParam(index - kOwnBase); }
    bool OwnChanged(unsigned index) const { return IsAdditionalParamChanged(index - kOwnBase); }

    void ComputeFeedbackCoefficients(float f);
    void ComputeTrimmerCoefficients();
    void ClearStages();
    // Corner frequency (Hz) of stage j for the LDR low-pass output y.
    double StageFrequency(unsigned stage, double y) const;
    void PrimeLdr(unsigned channel, float volts);
    // One block of the LDR model for a channel: fills the stages' pole buffers.
    void RunLdr(unsigned channel, float volts, unsigned frames);
    void ProcessChannel(unsigned channel, const float* input, const float* raw, float* output, unsigned frames);

    float mSampleRate = 44100.0f;
    float mTwoRate = 88200.0f;
    unsigned mBlockSize = 0;
    unsigned mRounded = 0;
    unsigned mStages = 6;
    unsigned mChannels = 2;
    bool mBypass = false;
    bool mFilterSkipped = true;
    float mTrimmerOhms = 5000.0f;
    float mSilentBypass = 0.0f;
    float mSpread = 0.0f;
    float mWetGain = 1.0f;
    float mDryGain = 1.0f;

    FirstOrder mInputStage, mShelf, mBypassLowPass;
    SecondOrder mFeedbackBandPass, mWetBandPass, mTrimmerBandPass, mDryFilter;
    float mWetPathGain = -1.0f;   // g, from the potentiometer network
    float mCoefficientsFor = -1.0f; // the feedback value the feedback-dependent set belongs to
    SmootherLPF mFeedback;

    std::vector<float> mCapacitorDeviations;
    std::vector<float> mResistorSpreads;
    ChannelState mChannelState[2];

    AlignedFloatVector mWork; // the pre-filter's outputs and a silent input, zeroed
    // The stages' poles, computed for every block before they are read: left as the allocator
    // hands them over, so a phaser a pedal slot holds but does not run keeps none of it resident.
    std::unique_ptr<float[]> mPoleStorage;
    float* mPoles[2][kMaxStages] = {};
    float* mPreFiltered[2] = {};
    float* mSilence = nullptr;
};

} // namespace Quorvel::dsp
