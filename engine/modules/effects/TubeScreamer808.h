#pragma once

#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"

namespace Quorvel::dsp {

// Circuit model of a green op-amp overdrive pedal at the engine rate: input coupling, the
// non-inverting clipping stage with its diode pair in the feedback path (wave-digital, diode
// solved in closed form through the Wright omega function), the tone stage, level, dry/wet and
// a clipping indicator.
// Inputs: 0, 1 audio; 2..5 modulation of DryWet, Drive, Tone, Level. Outputs: 0, 1 audio.
class TubeScreamer808 : public UnitModule
{
public:
    static constexpr unsigned NumParams = 7;
    enum Param : unsigned { kDryWet, kDrive, kTone, kLevel, kStereo, kInGainCompensated, kClippingLED };

    TubeScreamer808();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Approximation of the Wright omega function w(x), the solution of w + ln w = x.
    static float WrightOmega(float x);

    // The tone stage alone: the bilinear transform (no pre-warp) of a second-order analog
    // low-pass whose coefficients are polynomials in the tone position.
    struct ToneFilter
    {
        // Sample-rate dependent polynomial coefficients.
        void SetSampleRate(float sampleRate);
        void Design(float tone);
        float Tick(float x, float& z1, float& z2) const
        {
            const float y = b0 * x + z1;
            z1 = b1 * x + z2 - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }

        float d0 = 0, d1 = 0, d2 = 0, h0 = 0, h1 = 0, h2 = 0, m0 = 0, p0 = 0, p2 = 0, q0 = 0, q1 = 0, q2 = 0;
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

private:
    void ComputeDrive(float drive);
    float BlockValue(const ModuleProcessContext& context, unsigned param, SmootherLPF& smoother);

    float mInGain = 1.0f, mInvInGain = 1.0f;
    float mHpB = 0.0f, mHpA = 0.0f;
    float mRc = 0.0f, mKa = 0.0f, mKb = 0.0f, mG3 = 0.0f;
    float mR = 0.0f, mKc = 0.0f, mKd = 0.0f, mRIs = 0.0f, mC0 = 0.0f;
    float mHp[2] = {}, mS1[2] = {}, mS2[2] = {}, mS3[2] = {}, mZ1[2] = {}, mZ2[2] = {};
    float mLevelGain = 0.0f;
    float mDriveCache = -1.0f, mToneCache = -1.0f;
    float mEnvelope = 0.0f, mEnvelopeCoefficient = 0.0f;
    int32_t mChannels = 2;
    ToneFilter mTone;
    SmootherLPF mSmoother[4]; // DryWet, Drive, Tone, Level
};

} // namespace Quorvel::dsp
