#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/processor/LFO.h"

#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Quorvel::dsp {

// Stereo bucket-brigade delay model. Per channel: input band-pass and shaping, a 2:1 compressor,
// soft saturation, anti-alias low-pass, a 32768-stage bucket brigade clocked by the delay time,
// saturation, a short modulation line swept by the inner LFO, reconstruction low-pass, a 1:2
// expander, saturation and a tone filter; a band-passed share is fed back, and the output mixes
// the dry input with the inverted wet signal. The delay time is free (seconds) or locked to the
// host tempo in note values while the inner LFO's "MidiSync" is on.
//
// Inputs: 0, 1 audio (1 optional), 2 "DryWet" modulation. Outputs: 0, 1 (1 optional).
class AnalogDelay : public ModuleContainer<LFO>
{
public:
    enum Param : unsigned
    {
        kDelayTime = LFO::NumParams,
        kDelayTimeSynced,
        kFeedbackAmount,
        kLFORateUnSynced,
        kLFODepth,
        kFeedbackTone,
        kRateSyncedType,
        kDryWet,
        kParamEnd
    };
    static constexpr unsigned NumParams = kParamEnd;
    static constexpr int32_t kStages = 32768;
    // Note lengths in whole notes that "DelayTimeSynced" selects.
    static constexpr std::array<float, 9> kNoteLengths = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f,
                                                          1.0f,     2.0f,    4.0f,   8.0f};

    AnalogDelay();

    // The note lengths "DelayTimeSynced" steps through (whole notes, ascending, at most
    // kMaxSyncNotes); the record is rebuilt with one step per entry and starts at the first.
    // Set-up only: it allocates.
    void SetSyncTable(const float* noteValues, unsigned count);
    static constexpr unsigned kMaxSyncNotes = 32;

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Delay held in the bucket brigade now, seconds (the modulation line adds its centre delay).
    float GetBucketBrigadeDelay() const { return mDelaySmoother.mCurrent; }
    // The modulation line's centre delay, seconds.
    float GetModulationCentre() const { return mCentre; }
    LFO& GetLfo() { return Member<0>(); }

private:
    struct BiquadCoefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct OnePoleCoefficients
    {
        float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    };
    struct BiquadState
    {
        float s1 = 0.0f, s2 = 0.0f;
        float Run(const BiquadCoefficients& c, float x)
        {
            const float y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };
    struct OnePoleState
    {
        float s = 0.0f;
        float Run(const OnePoleCoefficients& c, float x)
        {
            const float y = c.b0 * x + s;
            s = c.b1 * x - c.a1 * y;
            return y;
        }
    };
    // Allocated uncleared: a bucket brigade that a pedal slot holds but does not run takes no
    // resident memory. Cleared when the delay runs.
    using Line = std::unique_ptr<float[]>;

    struct Channel
    {
        BiquadState h1, h2, h3, h5, h6, h7;
        OnePoleState h4, envelope, expanderEnvelope, tone;
        float fedBack = 0.0f;
        Line ring;
        float phase = 0.0f;
        int32_t write = 0;
        int32_t next = 1;
        float last = 0.0f;
        Line modulationLine;
        int32_t modulationWrite = 0;
    };

    ModuleParam& Own(Param p) { return GetAdditionalParam(p - LFO::NumParams); }
    bool OwnChanged(Param p) const { return IsAdditionalParamChanged(p - LFO::NumParams); }
    void ApplyParameters(bool force);
    bool IsSyncedMode() { return GetLfo().GetParameterNormalized(LFO::kMidiSync) >= 0.5f; }
    // The free delay for the bucket brigade, seconds.
    float FreeDelay();
    // The synced delay for the bucket brigade at the last tempo seen; false (nothing to change)
    // while the host reports no usable tempo.
    bool SyncedDelay(float& seconds);
    void StepDelay();
    void StepFeedback();
    void StepTone();
    float ProcessSample(Channel& ch, float x, float modulation, float mix);

    float mSampleRate = 44100.0f;
    unsigned mMaxBlock = 1;
    float mInvMaxBlock = 1.0f;
    float mCentre = 0.0517767f;     // modulation centre delay e, seconds
    float mDepthScale = 0.0517767f; // rate minimum x e
    float mLowerLimit = 0.0482233f;
    float mUpperLimit = 1.5517767f;
    float mSamplesPerTick = 1.0f;
    float mInvSamplesPerTick = 1.0f;
    bool mSynced = false;
    float mLastTempo = 0.0f;
    float mLfoTempo = 120.0f;
    int mSyncKind = 0;
    std::array<float, kMaxSyncNotes> mNotes{};
    unsigned mNoteCount = 0;
    float mFeedback = 0.0f;
    int32_t mModulationLength = 1;

    BiquadCoefficients mH1, mH2, mH3, mH5, mH6, mH7;
    OnePoleCoefficients mH4, mEnvelope, mTone;
    Channel mChannels[2];
    bool mLinesStale = true; // the lines hold no cleared state: cleared when the delay next runs

    SmootherSRL mDelaySmoother;
    SmootherSRL mFeedbackSmoother;
    SmootherLPF mToneSmoother;
    SmootherLPF mDryWetSmoother;
    SmootherLPF mDepthSmoother;
    SmootherLPF mRateSmoother;
    AlignedFloatVector mWork;
    float* mDepthRamp = nullptr;
    float* mRateRamp = nullptr;
};

} // namespace Quorvel::dsp
