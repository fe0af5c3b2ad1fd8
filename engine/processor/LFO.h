#pragma once

#include "engine/dsp/SmootherLPF.h"
#include "engine/processor/IGenerator.h"

#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// The effect modules' low-frequency oscillator: the phase engine of IGenerator shaped into six
// waveforms (sine, triangle, falling and rising saw, square, sample and hold), mono or stereo
// with a phase spread, amplitude and phase modulation inputs, output smoothing, a fade-in after
// each restart, a unipolar option and two read-back parameters (phase and value of the block's
// first frame).
//
// Inputs: 0 rate modulation (one value per block), 1 amplitude, 2 phase. Outputs: 0, and 1
// while "Stereo" is on.
class LFO : public IGenerator
{
public:
    enum LfoParamId : unsigned
    {
        kWaveform = kGeneratorParamCount,
        kAmp,
        kSmooth,
        kSmoothRateLinked,
        kFade,
        kStereo,
        kStereoSpread,
        kSnHStereoMode,
        kUnipolar,
        kCurrentPhaseFeedback,
        kCurrentValueLFeedback,
        kLfoParamEnd
    };
    static constexpr unsigned NumParams = kLfoParamEnd;

    enum Waveform : int32_t
    {
        kSine,
        kTriangle,
        kSawDown,
        kSawUp,
        kSquare,
        kSampleAndHold,
    };

    // A seed of 0 is replaced by the clock; equal non-zero seeds give equal random sequences.
    LFO(std::string name, uint32_t seed);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    void Restart() override;
    bool Render(const ModuleProcessContext& context) override;

protected:
    unsigned RenderedOutputCount() const override { return static_cast<unsigned>(mChannelCount); }

private:
    float NextRandom();
    // Smoother steps and fade steps per computed frame follow "ControlRate".
    void ApplyControlRateTiming();
    void SetSmoothingTime(double seconds);
    // Output 0's held value at `frame`; advances output 1's held value alongside it.
    float SampleAndHoldStep(unsigned frame, float spread);

    SmootherLPF mSmoothers[2];
    float mHeld[2] = {0.0f, 0.0f};
    int32_t mWaveform = kSine;
    int32_t mChannelCount = 1;
    int32_t mSnHStereoMode = 0;
    uint32_t mRandomState = 0;
    float mFadeNormaliser = 22025.5f;
    float mFadeStep = 0.0f;
    float mFadePosition = 0.0f;
    float mLfoSampleRate = 1.0f;
    float mLastSnHPhase = 0.0f;
    // Delayed copy on output 1: output 0's latest step, waiting until the phase has moved on by
    // the spread.
    float mPendingHeld = 0.0f;
    float mPhaseSinceStep = 0.0f;
    bool mPending = false;
    bool mUnipolar = false;
    bool mSmoothingOn = false;
    bool mSmoothingLinked = false;
    float mFramesPerFadeStep = 44.0f;
    unsigned mPreparedBlock = 1;
};

} // namespace Quorvel::dsp
