#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Turns an audio signal into a control envelope: gained peak or windowed-RMS detector, an
// optional threshold gate and a one-pole attack/release follower. The envelope goes out at audio
// rate or as one control value per block; the gained input and the envelope can also go to two
// feedback outputs (the context's additional outputs, from the base index on).
//
// Inputs: 0 and 1 main channels, 2 "Gain" modulation. Output 0: the envelope.
class EnvFollower : public UnitModule
{
public:
    static constexpr unsigned NumParams = 12;
    enum ParamId : unsigned
    {
        kAttack,
        kRelease,
        kRMSWindowDurationMs,
        kFixedLinearGain,
        kGain,
        kStereoInput,
        kThreshold,
        kThresholdActive,
        kSource,
        kConfClipOutput,
        kEnableFeedbacks,
        kConfCntrlRateOutput,
    };
    static constexpr unsigned kInputGainMod = 2;

    // The RMS window of 64-bit entries with a running write index. Its storage is left as the
    // allocator hands it over and cleared when the follower next runs, so a follower inside a
    // pedal type that a slot holds without running it (the distortion's meters, the wah's
    // envelope) keeps no resident memory for it.
    class DelayLineDouble
    {
    public:
        virtual ~DelayLineDouble() = default;
        std::unique_ptr<double[]> mStorage;
        double* mData = nullptr;
        int32_t mSize = 0;
        int32_t mWrite = 0;
    };

    EnvFollower(std::string name, unsigned feedbackOutputBase = 0);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The last block's envelope in control-rate mode (one value per frame).
    const float* GetControlRateEnvelope() const { return mControlEnvelope; }
    float GetEnvelope() const { return mEnvelope; }

private:
    float mSampleRate = 1.0f;
    float mFixedGain = 1.0f;
    bool mStereo = false;
    bool mControlRate = false;
    bool mThresholdActive = false;
    float mEnvelope = 0.0f;
    float mThreshold = 0.0f; // linear

    DelayLineDouble mWindow;
    bool mWindowStale = true; // the window holds no cleared state: cleared when the follower next runs
    double mRunningSum = 0.0;
    double mInvWindowLength = 1.0;
    int32_t mWindowLength = 1;
    bool mRMS = false;

    float mCoefficients[2] = {0.0f, 0.0f}; // [0] release, [1] attack: indexed by "rising"

    simd::aligned_vector<float> mScratch;
    float* mGainRamp = nullptr;
    float* mGainedA = nullptr;
    float* mGainedB = nullptr;
    float* mControlEnvelope = nullptr;

    SmootherLPF mGainSmoother;
    unsigned mFeedbackOutputBase;
};

} // namespace Quorvel::dsp
