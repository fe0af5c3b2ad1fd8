#pragma once

#include "basictools/CpuFeatures.h"
#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/DelayLineBase.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"

#include <array>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// The engine's general-purpose stereo filter: 21 internal modes on three topologies (first-order
// sections, up to three cascaded state-variable stages, a comb), smoothed and modulatable
// cutoff, Q and peak gain, cutoff FM at block or audio rate, a saturating variant, level
// compensation of resonant modes, a bypass when fully open and a fade around mode changes.
//
// Inputs: 0 left, 1 right, 2 FM source (audio), 3 "Freq"/"CombFreq" modulation, 4 "Q"
// modulation, 5 "Gain" modulation, 6 "FMAmount" modulation. Outputs: 0 left, 1 right.
class MultiModeFilter : public UnitModule
{
public:
    static constexpr unsigned NumParams = 12;
    enum ParamId : unsigned
    {
        kStereo,
        kMode,
        kFreq,
        kCombFreq,
        kQ,
        kGain,
        kFMAmount,
        kConfBypassOnOpen,
        kConfFadeOnModeChange,
        kConfGainCompensationOn,
        kBassComp,
        kConfFMAudioRate,
    };
    enum InputId : unsigned
    {
        kInputLeft,
        kInputRight,
        kInputFMSource,
        kInputFreqMod,
        kInputQMod,
        kInputGainMod,
        kInputFMAmountMod,
    };
    static constexpr int kInternalModeCount = 21;
    static constexpr int kFadeBlocks = 25;

    explicit MultiModeFilter(std::string name = "MultiModeFilter");

    // Restricts "Mode" to these internal modes (0..20, in "Mode" order). Only before the filter
    // is prepared (first SetSampleRate); later calls change nothing. An empty list or a mode
    // outside 0..20 throws CException and leaves the current list.
    void SetAvailableModes(const std::vector<int>& modes);
    const std::vector<int>& GetAvailableModes() const { return mModes; }
    // Position of an internal mode in the list, -1 when not available.
    float GetModePosition(int internalMode) const;

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    int GetInternalMode() const { return mMode; }
    bool IsBypassed() const { return mBypassed; }
    int GetFadeState() const { return mFadeState; }
    float GetCutoff() const { return mCutoff; }

private:
    enum Topology
    {
        kFirstOrder,
        kStateVariable,
        kComb,
    };
    struct FirstOrderSection
    {
        float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
        float state[2] = {0.0f, 0.0f};
    };

    int ModeFromList();
    void FullSetUp(const ModuleProcessContext& context);
    void ClearTopologyState(const ModuleProcessContext& context);
    void ComputeCoefficients();
    void SnapSmoothers(const ModuleProcessContext& context);
    float ResonanceFrom(const ModuleProcessContext& context);
    float OutputCompensation() const;
    float DriveCompensation() const;
    void StartFadeOut();
    void ApplyFade(float* const* outputs, int channels, unsigned frames);

    template <int Channels>
    void ProcessFirstOrder(const float* const* in, float* const* out, unsigned frames);
    template <int Channels, bool Saturating>
    void ProcessStateVariable(const float* const* in, float* const* out, unsigned frames);
    template <int Channels>
    void ProcessComb(const float* const* in, float* const* out, unsigned frames);
    // ProcessStateVariable<2, false> without per-frame FM: both channels a frame in one vector.
    void ProcessStateVariablePairs(const float* const* in, float* const* out, unsigned frames);

    simd::aligned_vector<float> mWork;
    float* mCombDelay = nullptr;  // per sample, in samples
    float* mOutputGain = nullptr; // level compensation
    float* mDriveBuffer = nullptr;
    float* mFMCutoff = nullptr;

    std::vector<int> mModes;
    std::array<float, kInternalModeCount> mModePosition{};
    bool mPrepared = false;
    bool mStereo = false;

    int mMode = 1;
    int mTopology = kStateVariable;
    int mStages = 1;

    float mCutoff = 20000.0f;
    float mQ = 0.70710677f;
    float mK = 1.4142135f;
    float mResonance = 0.0f;
    float mPeakGain = 1.0f;

    bool mBypassOnOpen = false;
    bool mBypassed = false;
    bool mFadeOnModeChange = false;
    bool mGainCompensation = true;
    bool mBassComp = false;
    bool mSaturation = false;
    int mFadeState = 0;
    int mFadeCounter = 0;
    float mFadeStep = 1.0f;
    float mDriveGain = 1.0f;

    FirstOrderSection mSection1;
    FirstOrderSection mSection2;

    // State-variable coefficients: a1, a2, a3 and m1 ramp per sample toward their targets.
    float mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f, mM1 = 0.0f;
    float mM0 = 0.0f, mM2 = 0.0f;
    float mA1Target = 0.0f, mA2Target = 0.0f, mA3Target = 0.0f, mM1Target = 0.0f;
    float mA1Inc = 0.0f, mA2Inc = 0.0f, mA3Inc = 0.0f, mM1Inc = 0.0f;
    float mIc1[3][2] = {};
    float mIc2[3][2] = {};

    float mCombGain = 0.0f;
    DelayLineBase<float> mCombLines[2];

    float mSampleRate = 1.0f;
    float mInvSampleRate = 1.0f;
    float mInvMaxBlockSize = 1.0f;
    float mFreqMin = 20.0f;
    float mFreqMax = 20000.0f;

    SmootherLPF mCutoffSmoother;
    SmootherLPF mPeakGainSmoother; // in dB
    SmootherLPF mQSmoother;
    SmootherSRL mCombSmoother;     // delay in samples
    SmootherInterpLPF mOutputGainSmoother;
    SmootherInterpLPF mDriveSmoother;

    float mFMAmount = 0.0f;
    bool mAudioRateFM = false;
    bool mPerSampleFM = false;
    // AVX2 with FMA where the CPU has it: chosen as the filter is made, off the audio thread.
    bool mWidePath = ActiveSimdPath() != SimdPath::kSse2;
};

// One-pole coefficient handlers (time in milliseconds): write 1 - exp(-1 / (time * rate)), or 1
// for a time of 0 or less, into the destination's first or second float.
void MsToOnePoleCoef(float timeMs, float* destination, float sampleRate);
void MsToOnePoleCoefSecond(float timeMs, float* destination, float sampleRate);

} // namespace Quorvel::dsp
