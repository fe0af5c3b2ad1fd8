#include "engine/dsp/RotarySpeakerCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel::dsp
{
namespace
{
constexpr float kBrakeSpeed = 0.05f;    // Hz: rotors at a standstill, in practice
constexpr float kStoppedBelow = 0.06f;  // Hz: a rotor this slow fades out its effect
constexpr int kTickFrames = 512;        // rotor speeds and wet amounts move once per tick

// Integer parameters take the value truncated toward zero; NaN and huge values stay defined.
int Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<float>(std::numeric_limits<int>::min()),
                                       static_cast<float>(std::numeric_limits<int>::max() / 2)));
}

struct CabinetVoicing
{
    float hornF, hornQ, drumF, drumQ;
    float b2F, b2Q, b2Gain;
    float b1F, b1Q, b1Gain;
    float b3F, b3Q;
    float outputGain;
    bool reflectionSetA;
    bool reflectionsOn;
};

constexpr CabinetVoicing kCabinets[3] = {
    {700, 0.47f, 2000, 0.2f, 2000, 1.0f, -10, 150, 2.0f, -2, 2600, 1.8f, 3.7f, true, true},
    {1500, 1.1f, 325, 2.5f, 1710, 3.1f, 5, 500, 2.0f, -3, 2600, 1.8f, 2.0f, false, true},
    {200, 1.5f, 2000, 1.7f, 850, 0.5f, -16, 1400, 0.5f, 9, 6000, 3.5f, 1.5f, false, false},
};

struct ReflectionSet
{
    float f1, feedback1, mix1, f2, feedback2, mix2;
};
constexpr ReflectionSet kSetA{883, -0.9f, 0.18f, 1399, -0.9f, 0.27f};
constexpr ReflectionSet kSetB{1107, 0.8f, 0.16f, 1800, -0.9f, 0.24f};
} // namespace

void RotarySpeakerCore::Init()
{
    mSampleRate = 44100.0f;
    mActive = 0;
    mDrumMode = 0;
    mBalance = 0.5f;
    mBalanceTarget = 0.5f;
    mBalanceStep = 640.0f / mSampleRate;
    mSpeedSwitch = 0;
    mClickAmount = 0.0f;
    mHornSlow = 0.78f;
    mDrumSlow = 0.65f;
    mHornFast = 8.16f;
    mDrumFast = 6.8f;
    mCabinetModel = 0;
    mEffectAmount = 0.6f;
    mTickCounter = 0;
    mCustom.fill(0.0f);

    mHorn.Init(11.0f, 0.1f, CookbookBiquad::kHighPass);
    mDrum.Init(7.5f, 0.15f, CookbookBiquad::kLowPass);
    mHorn.acceleration = 0.2f * 0.125f + 0.005f;  // parameter 9 at 0.5
    mDrum.acceleration = 0.2f * 0.125f + 0.0016f; // parameter 10 at 0.5
    mHorn.accelerationParameter = mDrum.accelerationParameter = 0.5f;
    mHorn.wetTarget = mDrum.wetTarget = mEffectAmount;
    mHorn.spreadTarget = mDrum.spreadTarget = 1.0f;

    for (CookbookBiquad* b : {&mB1, &mB2, &mB3})
        b->sampleRate = mSampleRate;
    mB1.Set(CookbookBiquad::kPeaking, 660.0f, 3.0f, 8.0f);
    mB2.Set(CookbookBiquad::kPeaking, 2000.0f, 0.9f, 6.0f);
    mB3.Set(CookbookBiquad::kLowPass, 3100.0f, 0.71f, 0.0f);
    for (CookbookBiquad* b : {&mB1, &mB2, &mB3})
    {
        b->Design();
        b->ClearState();
    }
    for (CombReflection* c : {&mC1, &mC2})
    {
        c->SetSampleRate(mSampleRate);
        c->Set(1000.0f, -0.9f, 0.4f);
        c->Clear();
    }

    mFirstBlock = true;
    mClickArmed = false;
    mNoiseU = 4023233419u;
    mNoiseV = 1732584193u;
    mClickS1 = mClickS2 = mClickEnvelope = 0.0f;

    ApplyCabinetModel();
    mBrake = 1;
    UpdateRotorTargets();
}

void RotarySpeakerCore::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mBalanceStep = 640.0f / sampleRate;
    mDrum.SetSampleRate(maxBlockSize, sampleRate);
    mHorn.SetSampleRate(maxBlockSize, sampleRate);
    if (sampleRate >= 1.0f)
        for (CookbookBiquad* b : {&mB1, &mB2, &mB3})
        {
            b->sampleRate = sampleRate;
            b->Design();
        }
    mC1.SetSampleRate(sampleRate);
    mC2.SetSampleRate(sampleRate);

    // Click band-pass: bilinear transform of w2 s / ((s + w1)(s + w2)), w1 = 2 pi 1 kHz,
    // w2 = 2 pi 6 kHz.
    const double sr = sampleRate;
    const double d = (sr + 21991.148) * sr + 5.921763e7;
    mClickC0 = static_cast<float>(18849.557 * sr / d);
    mClickC1 = static_cast<float>((1.1843526e8 - 2.0 * sr * sr) / d);
    mClickC2 = static_cast<float>(((sr - 21991.148) * sr + 5.921763e7) / d);
    mClickDecay = static_cast<float>(std::exp(-166.66667 / sr));

    mBalance = 0.5f;
    mNoiseU = 4023233419u;
    mNoiseV = 1732584193u;
    mFirstBlock = true;
    mTickCounter = 0;
    ClearAudioState();
}

void RotarySpeakerCore::ClearAudioState()
{
    mHorn.ClearAudio();
    mDrum.ClearAudio();
    mB1.ClearState();
    mB2.ClearState();
    mB3.ClearState();
    mC1.Clear();
    mC2.Clear();
    mClickS1 = mClickS2 = 0.0f;
    mClickEnvelope = 0.0f;
}

void RotarySpeakerCore::UpdateRotorTargets()
{
    if (mBrake != 0)
    {
        mHorn.speedTarget = mDrum.speedTarget = kBrakeSpeed;
        return;
    }
    const bool fast = mSpeedSwitch != 0;
    mHorn.speedTarget = fast ? mHornFast : mHornSlow;
    switch (mDrumMode)
    {
    case 0:
        mDrum.speedTarget = kBrakeSpeed;
        break;
    case 1:
        mDrum.speedTarget = fast ? mDrumFast : kBrakeSpeed;
        break;
    default:
        mDrum.speedTarget = fast ? mDrumFast : mDrumSlow;
        break;
    }
}

void RotarySpeakerCore::UpdateWetTargets()
{
    mHorn.wetTarget = mDrum.wetTarget = mEffectAmount;
}

void RotarySpeakerCore::SetParameter(unsigned index, float value)
{
    switch (index)
    {
    case kActive:
        mActive = Truncate(value);
        ClearAudioState();
        break;
    case kSpeedSwitch:
        mSpeedSwitch = Truncate(value);
        UpdateRotorTargets();
        if (mBrake == 0)
            UpdateWetTargets();
        // A switch made before the first block after a (re)start is a preset load, not a click.
        if (mActive != 0 && !mFirstBlock)
            mClickArmed = true;
        break;
    case kClickAmount:
        mClickAmount = value;
        break;
    case kBrake:
    case kDrumMode:
        if (index == kBrake)
            mBrake = Truncate(value);
        else
            mDrumMode = Truncate(value);
        UpdateRotorTargets();
        if (mBrake == 0)
            UpdateWetTargets();
        break;
    case kCabinetModel:
        // No row below 0: a negative model is taken as the first one.
        mCabinetModel = std::max(Truncate(value), 0);
        ApplyCabinetModel();
        break;
    case kHornSlowSpeed:
        mHornSlow = value;
        UpdateRotorTargets();
        break;
    case kDrumSlowSpeed:
        mDrumSlow = value;
        UpdateRotorTargets();
        break;
    case kHornFastSpeed:
        mHornFast = value;
        UpdateRotorTargets();
        break;
    case kDrumFastSpeed:
        mDrumFast = value;
        UpdateRotorTargets();
        break;
    case kHornAcceleration:
        mHorn.accelerationParameter = value;
        mHorn.acceleration = 0.2f * value * value * value + 0.005f;
        break;
    case kDrumAcceleration:
        mDrum.accelerationParameter = value;
        mDrum.acceleration = 0.2f * value * value * value + 0.0016f;
        break;
    case kBalance:
        mBalanceTarget = value;
        break;
    case kStereoSpread:
        mHorn.spreadTarget = mDrum.spreadTarget = value;
        break;
    case kEffectAmount:
        mEffectAmount = value;
        if (mBrake == 0)
            UpdateWetTargets();
        break;
    default:
        if (index >= kCustomFirst && index <= kCustomLast)
        {
            mCustom[index - kCustomFirst] = value;
            ApplyCabinetModel();
        }
        break;
    }
}

void RotarySpeakerCore::ApplyCabinetModel()
{
    CabinetVoicing v{};
    if (mCabinetModel < kCustomCabinetModel)
        v = kCabinets[std::max(mCabinetModel, 0)];
    else
        v = {Custom(15), Custom(16), Custom(17), Custom(18), Custom(19), Custom(20), Custom(21), Custom(22),
             Custom(23), Custom(24), Custom(25), Custom(26), Custom(29), Custom(28) > 0.5f, Custom(27) > 0.5f};
    // CookbookBiquad::Design clamps zero or negative custom frequencies and Q values.
    mHorn.crossover.Set(CookbookBiquad::kHighPass, v.hornF, v.hornQ, 0.0f);
    mDrum.crossover.Set(CookbookBiquad::kLowPass, v.drumF, v.drumQ, 0.0f);
    mHorn.crossover.Design();
    mDrum.crossover.Design();
    mB2.Set(CookbookBiquad::kPeaking, v.b2F, v.b2Q, v.b2Gain);
    mB1.Set(CookbookBiquad::kPeaking, v.b1F, v.b1Q, v.b1Gain);
    mB3.Set(CookbookBiquad::kLowPass, v.b3F, v.b3Q, 0.0f);
    mB2.Design();
    mB1.Design();
    mB3.Design();
    const ReflectionSet& set = v.reflectionSetA ? kSetA : kSetB;
    mC1.Set(set.f1, set.feedback1, set.mix1);
    mC2.Set(set.f2, set.feedback2, set.mix2);
    mC1.Clear(); // C2 keeps its content
}

float RotarySpeakerCore::OutputGain() const
{
    return mCabinetModel < kCustomCabinetModel ? kCabinets[std::max(mCabinetModel, 0)].outputGain : Custom(29);
}

bool RotarySpeakerCore::ReflectionsOn() const
{
    return mCabinetModel < kCustomCabinetModel ? kCabinets[std::max(mCabinetModel, 0)].reflectionsOn
                                               : Custom(27) > 0.5f;
}

void RotarySpeakerCore::Process(unsigned frameCount, float* input, float* outLeft, float* outRight)
{
    const unsigned maxBlock = std::min(mHorn.MaxBlockSize(), mDrum.MaxBlockSize());
    if (maxBlock == 0)
    {
        // Not prepared: silence rather than writing into buffers that do not exist yet.
        std::fill(outLeft, outLeft + frameCount, 0.0f);
        std::fill(outRight, outRight + frameCount, 0.0f);
        return;
    }
    while (frameCount > 0)
    {
        const unsigned n = std::min(frameCount, maxBlock);
        ProcessBlock(n, input, outLeft, outRight);
        input += n;
        outLeft += n;
        outRight += n;
        frameCount -= n;
    }
}

void RotarySpeakerCore::ProcessBlock(unsigned n, float* input, float* outLeft, float* outRight)
{
    mB1.Process(input, input, n);
    mB2.Process(input, input, n);
    mB3.Process(input, input, n);
    if (ReflectionsOn())
    {
        mC1.Process(input, n);
        mC2.Process(input, n);
    }
    mHorn.Process(n, input);
    mDrum.Process(n, input);

    mTickCounter += static_cast<int>(n);
    if (mTickCounter >= kTickFrames)
    {
        const float rateScale = 44100.0f / mSampleRate;
        mHorn.speed += (mHorn.speedTarget - mHorn.speed) * mHorn.acceleration * rateScale;
        mDrum.speed += (mDrum.speedTarget - mDrum.speed) * mDrum.acceleration * rateScale;
        if (mDrum.speed < kStoppedBelow
            && (mBrake != 0 || mDrumMode == 0 || (mDrumMode == 1 && mSpeedSwitch == 0)))
            mDrum.wetTarget = 0.0f;
        if (mBrake != 0 && mHorn.speed < kStoppedBelow)
            mHorn.wetTarget = 0.0f;
        const float wetRate = 0.04f * rateScale;
        mHorn.wet += wetRate * (mHorn.wetTarget - mHorn.wet);
        mDrum.wet += wetRate * (mDrum.wetTarget - mDrum.wet);
        mTickCounter = 0;
    }

    // The balance glides by at most one step per block, spread evenly over the block's
    // samples so that the gain meets the next block's start without a jump.
    const float g = OutputGain();
    const float b = mBalance;
    float next = b;
    if (next < mBalanceTarget)
        next = std::min(next + mBalanceStep, mBalanceTarget);
    else if (next > mBalanceTarget)
        next = std::max(next - mBalanceStep, mBalanceTarget);
    mBalance = next;
    float* hornGain = mHorn.GainRamp();
    float* drumGain = mDrum.GainRamp();
    const float perSample = (next - b) / static_cast<float>(n);
    for (unsigned i = 0; i < n; ++i)
    {
        const float moved = static_cast<float>(i) * perSample;
        hornGain[i] = g * (1.0f - b - moved);
        drumGain[i] = g * (b + moved);
    }

    const float* hornLeft = mHorn.Left();
    const float* hornRight = mHorn.Right();
    const float* drumLeft = mDrum.Left();
    const float* drumRight = mDrum.Right();
    for (unsigned i = 0; i < n; ++i)
    {
        outLeft[i] = drumGain[i] * drumLeft[i] + hornGain[i] * hornLeft[i];
        outRight[i] = drumGain[i] * drumRight[i] + hornGain[i] * hornRight[i];
    }

    // Speed-switch click: band-passed noise under a decaying envelope, the same on both sides.
    std::uint32_t u = mNoiseU, v = mNoiseV;
    float s1 = mClickS1, s2 = mClickS2, envelope = mClickEnvelope;
    for (unsigned i = 0; i < n; ++i)
    {
        v ^= u;
        const float x = static_cast<float>(static_cast<std::int32_t>(u)) * 4.656612873e-10f * mClickC0;
        const float y = s1 + x;
        s1 = s2 - mClickC1 * y;
        s2 = -(mClickC2 * y + x);
        float e = envelope;
        if (i == 0 && mClickArmed)
        {
            e += 0.1f;
            mClickArmed = false;
        }
        envelope = e * mClickDecay;
        const float k = e * y * mClickAmount;
        outLeft[i] += k;
        outRight[i] += k;
        u += v;
    }
    mNoiseU = u;
    mNoiseV = v;
    mClickS1 = s1;
    mClickS2 = s2;
    mClickEnvelope = envelope;
    mFirstBlock = false;
}
} // namespace Quorvel::dsp
