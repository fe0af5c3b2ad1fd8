#include "engine/modules/effects/Phaser.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/modules/effects/UsableTempo.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxFeedback = 0.99f;

constexpr float kCompensation[101] = {
    1.05925f, 1.05844f, 1.05763f, 1.05682f, 1.05601f, 1.0552f,  1.05439f, 1.05358f, 1.05277f, 1.05196f, 1.05115f,
    1.05035f, 1.04954f, 1.04874f, 1.04793f, 1.04713f, 1.04633f, 1.04552f, 1.04472f, 1.04392f, 1.04312f, 1.04232f,
    1.04152f, 1.04072f, 1.03992f, 1.03912f, 1.03648f, 1.03384f, 1.03121f, 1.02858f, 1.02597f, 1.02336f, 1.02075f,
    1.01815f, 1.01556f, 1.01298f, 1.0104f,  1.00783f, 1.00526f, 1.00271f, 1.00015f, 0.99761f, 0.99507f, 0.99254f,
    0.99001f, 0.98749f, 0.98498f, 0.98247f, 0.97997f, 0.97748f, 0.97499f, 0.96924f, 0.96353f, 0.95786f, 0.95221f,
    0.9466f,  0.94102f, 0.93548f, 0.92997f, 0.92449f, 0.91904f, 0.91271f, 0.90643f, 0.90019f, 0.89399f, 0.88784f,
    0.88173f, 0.87566f, 0.86963f, 0.86364f, 0.8577f,  0.84853f, 0.83946f, 0.83049f, 0.82161f, 0.81283f, 0.80291f,
    0.79311f, 0.78343f, 0.77387f, 0.76442f, 0.75278f, 0.74131f, 0.72778f, 0.71231f, 0.69716f, 0.68444f, 0.67194f,
    0.65564f, 0.63582f, 0.6166f,  0.59452f, 0.57324f, 0.54639f, 0.52079f, 0.49166f, 0.45709f, 0.41687f, 0.36308f,
    0.2873f,  0.2873f};

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithMapping("Gain", Kind::kLinear, false, 0.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Freq", Kind::kExponential, false, 30.0f, 15000.0f, 6.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("NPoles", 6, 2.0f, 2.0f));
    p.push_back(ModuleParam::WithMapping("Feedback", Kind::kLinear, false, 0.0f, kMaxFeedback, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("LFOAmount", Kind::kExponential, false, 0.0f, 1.0f, 2.6f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Stereo", Kind::kLinear, false, 0.0f, 180.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("LFOWaveform", 6, 0.0f, 1.0f));
    return p;
}

void ConfigureInterp(SmootherInterpLPF& s, float sampleRate, unsigned rampLength)
{
    s.mTime = 0.01;
    s.mSampleRate = sampleRate;
    s.mSamplesPerTick = 1;
    s.mRampLength = std::max(rampLength, 1u);
    s.UpdateCoefficients();
}
} // namespace

Phaser::Phaser() : ModuleContainer<LFO>("Phaser", 6, 2, OwnParameters(), MemberArgs("LFO", 0x50686131u))
{
    LFO& lfo = GetLfo();
    lfo.GetParam(LFO::kRateUnSynced) =
        ModuleParam::WithMapping("RateUnSynced", Kind::kExponential, false, 0.1f, 10.0f, 6.0f, 0.5f);
    lfo.SetParameterValue(LFO::kRateUnSynced, 0.1f);
    lfo.SetParameterNormalized(LFO::kStereo, 1.0f);
    lfo.SetParameterNormalized(LFO::kControlRate, 1.0f);
    lfo.SetParameterValue(LFO::kPhaseInit, 0.0f);
}

float Phaser::AllPassCoefficient(float frequency, float sampleRate)
{
    const float omega = kTwoPi * frequency;
    const float twice = 2.0f * sampleRate;
    return (twice - omega) / (twice + omega);
}

float Phaser::FeedbackCompensation(float feedback)
{
    // The table covers 0..1; a feedback outside it (a plain value set directly, modulation)
    // reads its nearest end instead of memory beyond it.
    const float x = std::clamp(feedback * 100.0f, 0.0f, 100.0f);
    const int k = std::min(static_cast<int>(x), 99);
    return kCompensation[k] + (kCompensation[k + 1] - kCompensation[k]) * (x - static_cast<float>(k));
}

void Phaser::ClearMemories()
{
    for (unsigned c = 0; c < 2; ++c)
    {
        mFirstInput[c] = 0.0f;
        std::fill(std::begin(mStage[c]), std::end(mStage[c]), 0.0f);
    }
}

void Phaser::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = std::max(sampleRate, 1.0f);
    mTwiceSampleRate = 2.0f * mSampleRate;
    GetLfo().Init(maxBlockSize, mSampleRate);

    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    const std::size_t size = 8u * mBlockSize;
    const bool shrink = mWork.size() > size;
    mWork.assign(size, 0.0f);
    if (shrink)
        mWork.shrink_to_fit();
    float* w = mWork.data();
    for (float** channel : {&mFeedbackChannel, &mCompensation, &mGainChannel, &mNormalisation, &mCoefficientL,
                            &mCoefficientR, &mLfoLeft, &mLfoRight})
    {
        *channel = w;
        w += mBlockSize;
    }

    for (SmootherSRL* s : {&mCoefficientSmootherL, &mCoefficientSmootherR})
    {
        s->mTime = 0.01f;
        s->mRange = 1.0f;
        s->mSampleRate = mSampleRate;
        s->mSamplesPerTick = 1;
        s->UpdateCoefficients();
    }
    ConfigureInterp(mFeedbackSmoother, mSampleRate, maxBlockSize);
    ConfigureInterp(mGainSmoother, mSampleRate, maxBlockSize);
}

void Phaser::Reset(bool)
{
    mFeedbackSmoother.JumpTo(std::clamp(Own(kFeedback).GetPlainValue(), 0.0f, kMaxFeedback));
    mGainSmoother.JumpTo(Own(kGain).GetPlainValue());
    const float frequency = Own(kFreq).GetPlainValue();
    mOmega = kTwoPi * frequency;
    mCoefficient = AllPassCoefficient(frequency, mSampleRate);
    mCoefficientSmootherL.JumpTo(mCoefficient);
    mCoefficientSmootherR.JumpTo(mCoefficient);
    ClearMemories();
}

bool Phaser::UpdateParameters(const ModuleProcessContext&)
{
    if (OwnChanged(kFreq))
    {
        const float frequency = Own(kFreq).GetPlainValue();
        mOmega = kTwoPi * frequency;
        mCoefficient = AllPassCoefficient(frequency, mSampleRate);
    }
    if (OwnChanged(kNPoles))
    {
        // The stage count is a loop bound over fixed arrays: a plain value set directly must
        // not leave 2..12.
        mNumPoles = std::clamp(static_cast<int>(Own(kNPoles).GetPlainValue()), 2, kMaxPoles);
        ClearMemories();
    }
    if (OwnChanged(kLFOAmount))
    {
        mLfoDepth = Own(kLFOAmount).GetPlainValue() * 0.5f;
        mLfoActive = mLfoDepth != 0.0f;
    }
    if (OwnChanged(kStereo))
        GetLfo().SetParameterValue(LFO::kStereoSpread, Own(kStereo).GetPlainValue());
    if (OwnChanged(kLFOWaveform))
    {
        const float value = Own(kLFOWaveform).GetPlainValue();
        if (value >= 0.0f && value < 6.0f)
            mWaveform = static_cast<int>(value);
        GetLfo().SetParameterValue(LFO::kWaveform, static_cast<float>(mWaveform));
    }
    return true;
}

bool Phaser::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0 || context.mInputCount == 0 || context.mOutputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;

    // 1. Gain and the wet normalisation.
    mGainSmoother.SetTarget(Own(kGain).GetModulatedValue(context, 2));
    mGainSmoother.ProcessBlock(mGainChannel, n);
    for (unsigned i = 0; i < n; ++i)
        mNormalisation[i] = 1.0f / (1.0f + mGainChannel[i]);

    // 2. Feedback and its level compensation; kept below 1 whatever the plain value says, or
    // the loop would grow without bound.
    mFeedbackSmoother.SetTarget(std::clamp(Own(kFeedback).GetModulatedValue(context, 4), 0.0f, kMaxFeedback));
    mFeedbackSmoother.ProcessBlock(mFeedbackChannel, n);
    for (unsigned i = 0; i < n; ++i)
        mCompensation[i] = FeedbackCompensation(mFeedbackChannel[i]);

    // 3, 4. Sweep targets.
    const bool external = IsInputActive(context, 5);
    float targetL = mCoefficient, targetR = mCoefficient;
    if (mLfoActive || external)
    {
        float mL = 0.0f, mR = 0.0f;
        if (mLfoActive)
        {
            const float* lfoInputs[1] = {context.mInputCount > 3 ? context.mInputs[3] : nullptr};
            float* lfoOutputs[2] = {mLfoLeft, mLfoRight};
            ModuleProcessContext lfoContext = context;
            lfoContext.mInputs = lfoInputs;
            lfoContext.mInputCount = 1;
            lfoContext.mOutputs = lfoOutputs;
            lfoContext.mOutputCount = 2;
            lfoContext.mFrameCount = n;
            lfoContext.mTempo = UsableTempo(context.mTempo, mLfoTempo);
            lfoContext.mSideChainInputs = nullptr;
            lfoContext.mSideChainInputCount = 0;
            lfoContext.mAdditionalOutputs = nullptr;
            lfoContext.mAdditionalOutputCount = 0;
            RunModuleBlock(GetLfo(), lfoContext);
            mL = mLfoLeft[0] * mLfoDepth;
            mR = mLfoRight[0] * mLfoDepth;
        }
        if (external)
        {
            mL += context.mInputs[5][0];
            mR += context.mInputs[5][0];
        }
        const float normalized = Own(kFreq).GetNormalizedValue();
        alignas(16) float sweep[4] = {std::clamp(normalized + mL, 0.0f, 1.0f), std::clamp(normalized + mR, 0.0f, 1.0f),
                                      0.0f, 0.0f};
        Own(kFreq).MapBlock(sweep, sweep, 4);
        targetL = AllPassCoefficient(sweep[0], mSampleRate);
        targetR = AllPassCoefficient(sweep[1], mSampleRate);
    }

    // 5. Coefficient ramps, at most a change of 1.0 per 0.01 s.
    mCoefficientSmootherL.SetTarget(targetL);
    mCoefficientSmootherR.SetTarget(targetR);
    mCoefficientSmootherL.ProcessBlock(mCoefficientL, n);
    mCoefficientSmootherR.ProcessBlock(mCoefficientR, n);

    // 6. The chains. The right channel only where there is an output for it.
    const unsigned channels = context.mOutputCount > 1 && context.mOutputs[1] != nullptr ? 2u : 1u;
    const int poles = mNumPoles;
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[0];
        if (c == 1 && context.mInputCount > 1 && context.mInputs[1] != nullptr)
            in = context.mInputs[1];
        float* out = context.mOutputs[c];
        const float* a = c == 0 ? mCoefficientL : mCoefficientR;
        float* y = mStage[c];
        float p = mFirstInput[c];
        for (unsigned i = 0; i < n; ++i)
        {
            const float dry = in[i];
            const float x = dry + mFeedbackChannel[i] * y[poles - 1];
            const float coefficient = a[i];
            float previousInput = p; // the stage's input one sample ago
            float stageIn = x;
            for (int k = 0; k < poles; ++k)
            {
                const float stageOut = coefficient * (y[k] - stageIn) + previousInput;
                previousInput = y[k];
                y[k] = stageOut;
                stageIn = stageOut;
            }
            p = x;
            out[i] = (dry + stageIn * mCompensation[i] * mGainChannel[i]) * mNormalisation[i];
        }
        mFirstInput[c] = p;
    }
    return true;
}

} // namespace Quorvel::dsp
