#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/EnvFollower.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::dsp {

// Bus distortion: a harmonic-distortion stage (one of three asymmetric soft-clipping curves,
// with a gain compensation that follows its drive) into an overdrive stage (inverse hyperbolic
// sine blended with a hard-limited rational tanh, a first-order low-pass near 20 kHz and +25 dB
// of make-up, optional automatic compensation), then an output gain. A stage at the bottom of
// its drive range fades out and is skipped; each stage reports its drive level as a meter.
// With "ConfFeedbackOn", channels 2 and 3 carry a send/return loop around the stages.
// Inputs: 0, 1 audio; 2, 3 returns. Outputs: 0, 1 audio; 2, 3 sends.
class KelvorDisto : public UnitModule
{
public:
    static constexpr unsigned NumParams = 9;
    enum Param : unsigned
    {
        kHarmDistGain,
        kOverdriveGain,
        kOutputGain,
        kHarmDistType,
        kHarmDistTHDLevel,
        kOverdriveTHDLevel,
        kAutoComp,
        kConfFeedbackOn,
        kConfAutoCompAlt,
    };
    static constexpr int kTypeCount = 3;

    explicit KelvorDisto(std::string name = "KelvorDisto");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The rational tanh x (27 + x^2) / (27 + 9 x^2), clamped to [-1, 1].
    static float RationalTanh(float x);

    // One harmonic-distortion curve: the rational tanh below its thresholds, bending through a
    // cubic knee into a steeper, saturating rational tanh above them (each half-wave its own).
    class HarmonicCurve
    {
    public:
        HarmonicCurve() = default;
        // a, c, d, f: positive threshold and knee half-width, negative threshold and knee
        // half-width; b, e: gains above the thresholds in dB.
        HarmonicCurve(float a, float bDb, float c, float d, float eDb, float f);
        float operator()(float x) const;

    private:
        float mA = 0, mD = 0, mG = 1, mH = 1;
        float mKneeUp0 = 0, mKneeUp1 = 0, mKneeDown0 = 0, mKneeDown1 = 0; // a-c, a+c, -(d+f), f-d
        float mR = 0, mV = 0, mP = 0, mQ = 0;
        float mUp[4] = {}, mDown[4] = {}; // cubic coefficients in (x - knee start), Horner order
    };
    static const HarmonicCurve& Curve(int type);

    // The overdrive saturator (before its low-pass and make-up).
    static float OverdriveCurve(float u);
    // Gain compensation of the harmonic stage for a drive in dB (types 0 and 1 share one).
    static float HarmonicCompensationDb(int type, float driveDb);

    // First-order low-pass of the overdrive stage: bilinear with pre-warp, corner 19.85 kHz
    // (kept below Nyquist at low rates), pass-band gain 0.9874.
    struct OverdriveLowpass
    {
        void Design(float sampleRate);
        float Tick(float x, float& state) const
        {
            const float y = b0 * x + state;
            state = b1 * x - a1 * y;
            return y;
        }
        float b0 = 1, b1 = 0, a1 = 0;
    };

private:
    struct TypeSelection
    {
        float meterTop, meterScale, trim;
    };

    void SelectType(int type);
    int TypeFromParameter();
    void FillSmoother(SmootherLPF& smoother, float* output, unsigned count);
    float RunMeter(EnvFollower& follower, unsigned channels, float* const* feeds, unsigned frames,
                   const ModuleProcessContext& context);

    float mSampleRate = 0.0f;
    unsigned mMaxBlock = 0;
    EnvFollower mMeter1, mMeter2;
    SmootherLPF mOutputGain, mHdGain, mOdGainDb;
    SmootherSRL mHdEnable, mOdEnable, mTypeFade;

    AlignedFloatVector mWork;
    float* mInputCopy[2] = {};
    float* mHdOut[2] = {};
    float* mOdOut[2] = {};
    float* mCurveOut[2] = {};
    float* mSaturated = nullptr;
    float* mOutputGainBuffer = nullptr;
    float* mHdGainBuffer = nullptr;
    float* mOdGainBuffer = nullptr;
    float* mOdGainDbBuffer = nullptr;
    float* mOdCompBuffer = nullptr;
    float* mHdCompBuffer = nullptr;
    float* mHdEnableBuffer = nullptr;
    float* mOdEnableBuffer = nullptr;
    float* mTypeFadeBuffer = nullptr;

    AlignedFloatVector mMeterWork; // each buffer after a 4-float header holding its activity marker
    float* mHdFeed[2] = {};
    float* mOdFeed[2] = {};
    float* mLevel = nullptr;

    int mType = 0;
    bool mTypeChangePending = false;
    bool mHdAtMinimum = true, mOdAtMinimum = true, mHdSettled = false, mOdSettled = false;
    bool mOdCompensation = false, mFeedback = false, mAltCompensation = false;
    float mLastHdCompensation = 0.0f;
    float mHdMinimum = 0.0f, mOdMinimumDb = -25.0f;
    OverdriveLowpass mLowpass;
    float mLowpassState[2] = {};
    TypeSelection mSelection{};
};

} // namespace Quorvel::dsp
