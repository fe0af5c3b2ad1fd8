#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/DelayLineBase.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"

#include <array>
#include <string>

namespace Quorvel::dsp {

// Stereo digital delay: free time in ms or locked to the host tempo, high- and low-pass filtered
// repeats with feedback, a normal mode (the right line up to 20 % longer) and a ping-pong mode,
// a vibrato input on the delay time and block-rate modulation inputs.
// Inputs: 0, 1 audio (1 optional); 2..8 modulation of Wet, time, Feedback, HPFreq, LPFreq,
// width, fine time; 9 vibrato. Outputs: 0, 1 (1 optional).
class Delay : public UnitModule
{
public:
    enum Param : unsigned
    {
        kDelayTimeMs,
        kFeedback,
        kWet,
        kHPFreq,
        kLPFreq,
        kStereoWidth,
        kStereoWidthPP,
        kStereoMode,
        kMidiSync,
        kRateSyncedType,
        kDelayTimeSynced,
        kDelayFineMs,
        kVibratoMaxAmount,
        kParamCount
    };
    // Synced note lengths in whole notes.
    static constexpr std::array<float, 9> kNoteLengths = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f,
                                                          1.0f,     2.0f,    4.0f,   8.0f};

    explicit Delay(std::string name = "Delay");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Synced delay in seconds for a note index, type (0 straight, 1 triplet, 2 dotted) and tempo;
    // times above the 4 s line fall back to the longest note below it.
    static float SyncedSeconds(unsigned noteIndex, unsigned type, float tempo);
    // The same over another table of note lengths (whole notes, ascending).
    static float SyncedSeconds(const float* notes, unsigned count, unsigned noteIndex, unsigned type, float tempo);

    // The note lengths "DelayTimeSynced" steps through (whole notes, ascending, at most
    // kMaxSyncNotes); the record is rebuilt with one step per entry and starts at the first.
    // Set-up only: it allocates.
    void SetSyncTable(const float* noteValues, unsigned count);
    static constexpr unsigned kMaxSyncNotes = 32;

private:
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s[2][4] = {};
        float Tick(unsigned channel, float x)
        {
            float* st = s[channel];
            const float y = b0 * x + b1 * st[0] + b2 * st[1] - a1 * st[2] - a2 * st[3];
            st[1] = st[0];
            st[0] = x;
            st[3] = st[2];
            st[2] = y;
            return y;
        }
    };

    float BaseDelay(const ModuleProcessContext& context, bool modulated);
    void ComputeFilter(Biquad& filter, float cutoff, bool highPass) const;

    DelayLineBase<float> mLeft, mRight;
    float mSampleRate = 44100.0f;
    float mSamplesPerMs = 44.1f;
    unsigned mBlockSize = 0;
    float mTempo = 100.0f;
    bool mNormalMode = true;
    bool mSync = true;
    unsigned mSyncedType = 0;
    float mVibratoAmount = 100.0f;
    int32_t mCapacity = 0;
    int32_t mMinimumDelay = 2;
    float mLastSyncedSeconds = 0.5f;
    float mHighCut = 20.0f, mLowCut = 250.0f;
    Biquad mHighPass, mLowPass;
    SmootherLPF mDelaySmoother, mWidthSmoother;
    SmootherInterpLPF mWetSmoother, mSpreadSmoother;
    SmootherSRL mLowSlew, mHighSlew;
    std::array<float, kMaxSyncNotes> mNotes{};
    unsigned mNoteCount = 0;
    AlignedFloatVector mWetGain, mDryGain, mDelayTime, mWidth, mSpread;
};

} // namespace Quorvel::dsp
