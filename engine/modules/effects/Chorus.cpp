#include "engine/modules/effects/Chorus.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/modules/effects/PolySinCos.h"
#include "engine/modules/effects/UsableTempo.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kLowPassHigh = 20000.0f;
constexpr float kHighPassHigh = 10000.0f;
constexpr float kCutoffLow = 20.0f;
constexpr int32_t kLineMargin = 5;

ModuleParam Linear(const char* name, float low, float high)
{
    return ModuleParam::WithMapping(name, Kind::kLinear, false, low, high, 1.0f, 0.5f);
}

void Configure(SmootherLPF& smoother, double time, float sampleRate, unsigned samplesPerTick)
{
    smoother.mTime = time;
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerTick = samplesPerTick;
    smoother.UpdateCoefficients();
}

void Configure(SmootherInterpLPF& smoother, double time, float sampleRate, unsigned rampLength)
{
    smoother.mRampLength = std::max(rampLength, 1u);
    Configure(static_cast<SmootherLPF&>(smoother), time, sampleRate, 1);
}
} // namespace

Chorus::Chorus(std::string name)
    : UnitModule(std::move(name), 5, 2, std::size_t{kParamCount}),
      mLfos{LFO("LFO", 0x43686f31u), LFO("LFO", 0x43686f32u), LFO("LFO", 0x43686f33u)}
{
    AddParameter(Linear("DryWet", 0.0f, 1.0f));
    AddParameter(Linear("Delay", 0.6f, 20.0f));
    AddParameter(Linear("Depth", 0.0f, 10.0f));
    AddParameter(ModuleParam::WithMapping("Freq", Kind::kExponential, false, 0.1f, 5.0f, 1.0f, 0.5f));
    AddParameter(Linear("Feedback", 0.0f, 0.9f));
    AddParameter(ModuleParam::Stepped("FBPolarity", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("StereoMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("Voices", 3, 1.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("LFOShape", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("MidiSync", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped(
        "RateSynced", static_cast<unsigned>(IGenerator::DefaultSyncedRates().size()), 0.0f, 1.0f));
    AddParameter(Linear("LPFfc", kCutoffLow, kLowPassHigh));
    AddParameter(Linear("HPFfc", kCutoffLow, kHighPassHigh));
    AddParameter(ModuleParam::Stepped("LPFOn", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("HPFOn", 2, 0.0f, 1.0f));

    for (LFO& lfo : mLfos)
    {
        lfo.SetParameterNormalized(LFO::kGateIn, 1.0f);
        lfo.SetParameterNormalized(LFO::kStereo, 0.0f);
        lfo.SetParameterNormalized(LFO::kControlRate, 1.0f);
    }

    SetParameterValue(kDryWet, 0.5f);
    SetParameterValue(kDelay, 5.0f);
    SetParameterValue(kDepth, 2.2f);
    SetParameterValue(kFreq, 0.99f);
    SetParameterValue(kFeedback, 0.0f);
    SetParameterValue(kVoices, 1.0f);
    SetParameterValue(kLFOShape, 0.0f);
    SetParameterNormalized(kMidiSync, 0.0f);
    SetParameterNormalized(kFBPolarity, 0.0f);
}

void Chorus::ComputeLowPass(float cutoff)
{
    mLowPassFc = cutoff;
    // The tangent turns negative past Nyquist (a 20 kHz corner at 32 kHz): keep the corner below
    // it so the filter stays stable at low rates.
    const float fc = std::min(cutoff, 0.45f * mSampleRate);
    const float g = std::tan(kPi * fc / mSampleRate);
    mLowPass.b0 = mLowPass.b1 = g / (1.0f + g);
    mLowPass.a1 = (g - 1.0f) / (g + 1.0f);
}

void Chorus::ComputeHighPass(float cutoff)
{
    mHighPassFc = cutoff;
    const float k = mSampleRate / (kPi * std::max(cutoff, 1.0f));
    mHighPass.b0 = k / (k + 1.0f);
    mHighPass.b1 = -mHighPass.b0;
    mHighPass.a1 = (1.0f - k) / (1.0f + k);
}

void Chorus::DelayAndDepth(float& delay, float& depth)
{
    const float k = mSampleRate * 0.001f;
    // Plain values set directly are not clamped by the records: keep them inside the lines.
    delay = std::clamp(GetParameterValue(kDelay) * k, 2.0f, std::max(mDelayMaximum * k, 2.0f));
    depth = std::min(std::clamp(GetParameterValue(kDepth) * k, 0.0f, mDepthMaximum * k), delay - 2.0f);
}

void Chorus::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = std::max(sampleRate, 1.0f);
    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    mDelayMaximum = GetParam(kDelay).GetHigh();
    mDepthMaximum = GetParam(kDepth).GetHigh();
    mFreqMinimum = GetParam(kFreq).GetLow();
    mFreqMaximum = GetParam(kFreq).GetHigh();

    for (LFO& lfo : mLfos)
    {
        lfo.Init(maxBlockSize, mSampleRate);
        lfo.GetParam(LFO::kRateUnSynced) = ModuleParam::WithMapping(
            "RateUnSynced", Kind::kExponential, false, mFreqMinimum, mFreqMaximum, 1.0f, 0.5f);
        lfo.SetParameterValue(LFO::kStereoSpread, 90.0f);
        lfo.SetParamsChanged(true);
    }

    const float k = mSampleRate * 0.001f;
    const auto base = static_cast<int32_t>(std::ceil((mDelayMaximum + mDepthMaximum) * k));
    const auto v5 = static_cast<int32_t>(std::ceil(0.005f * mSampleRate));
    for (unsigned v = 0; v < kMaxVoices; ++v)
    {
        mVoiceOffset[v] = static_cast<float>(static_cast<int32_t>(v) * v5);
        for (auto& channel : mLines)
            channel[v].Resize(base + static_cast<int32_t>(v) * v5 + kLineMargin);
    }
    mLineCapacity = static_cast<float>(base);

    const bool shrink = mWork.size() > 12u * mBlockSize;
    mWork.assign(12u * mBlockSize, 0.0f);
    if (shrink)
        mWork.shrink_to_fit();
    float* w = mWork.data();
    for (auto& voice : mLfoOut)
        for (float*& channel : voice)
        {
            channel = w;
            w += mBlockSize;
        }
    for (float** ramp : {&mDryWetRamp, &mDepthRamp, &mDelayRamp, &mDryGain, &mWetGain, &mFeedbackRamp})
    {
        *ramp = w;
        w += mBlockSize;
    }

    Configure(mDryWetSmoother, 0.01, mSampleRate, maxBlockSize);
    Configure(mDelaySmoother, 0.2, mSampleRate, 1);
    Configure(mDepthSmoother, 0.2, mSampleRate, 1);
    Configure(mFeedbackSmoother, 0.01, mSampleRate, 1);
    for (auto& channel : mLfoSmoothers)
        for (SmootherInterpLPF& s : channel)
            Configure(s, 0.01, mSampleRate, maxBlockSize);
    // Cutoffs move once per block, a whole range in 0.1 s.
    for (auto [slew, range] : {std::pair{&mLowPassCutoff, kLowPassHigh - kCutoffLow},
                               std::pair{&mHighPassCutoff, kHighPassHigh - kCutoffLow}})
    {
        slew->mTime = 0.1f;
        slew->mRange = range;
        slew->mSampleRate = mSampleRate;
        slew->mSamplesPerTick = std::max(maxBlockSize, 1u);
        slew->UpdateCoefficients();
    }
}

void Chorus::Reset(bool hard)
{
    for (auto& channel : mLines)
        for (auto& line : channel)
            line.Reset();
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned v = 0; v < kMaxVoices; ++v)
            mInterpolationState[c][v] = mLowPassState[c][v] = mHighPassState[c][v] = 0.0f;
    for (LFO& lfo : mLfos)
    {
        lfo.Reset(hard);
        if (hard)
            lfo.SetParamsChanged(true);
    }
    mDryWetSmoother.JumpTo(GetParameterValue(kDryWet));
    float delay, depth;
    DelayAndDepth(delay, depth);
    mDelaySmoother.JumpTo(delay);
    mDepthSmoother.JumpTo(depth);
    mLowPassCutoff.JumpTo(GetParameterValue(kLPFfc));
    mHighPassCutoff.JumpTo(GetParameterValue(kHPFfc));
    ComputeLowPass(mLowPassCutoff.mCurrent);
    ComputeHighPass(mHighPassCutoff.mCurrent);
    mFeedbackSign = FeedbackSign();
    mFeedbackSmoother.JumpTo(GetParameterValue(kFeedback) * mFeedbackSign);
    mGainsValid = false;
}

bool Chorus::UpdateParameters(const ModuleProcessContext&)
{
    const bool delayChanged = IsParamChanged(kDelay);
    if (delayChanged || IsParamChanged(kDepth))
    {
        float delay, depth;
        DelayAndDepth(delay, depth);
        mDepthSmoother.SetTarget(depth);
        if (delayChanged)
            mDelaySmoother.SetTarget(delay);
    }
    if (IsParamChanged(kFreq))
        mFreq = GetParameterValue(kFreq);
    if (IsParamChanged(kVoices))
    {
        // The flanger declares up to eight voices; the chorus holds three. A value below 1 (a
        // plain value set directly) still leaves one voice, never a division by zero.
        const float value = GetParameterValue(kVoices);
        mVoices = value >= 1.0f ? std::min(static_cast<unsigned>(value), kMaxVoices) : 1u;
        mInvVoices = 1.0f / static_cast<float>(mVoices);
        mSqrtInvVoices = std::sqrt(mInvVoices);
        for (unsigned v = 0; v < mVoices; ++v)
        {
            mLfos[v].Reset(false);
            mLfos[v].SetFirstBlock(true);
        }
    }
    if (delayChanged || IsParamChanged(kDepth) || IsParamChanged(kFreq) || IsParamChanged(kVoices))
    {
        const float rate = std::clamp(mFreq, mFreqMinimum, mFreqMaximum);
        for (unsigned v = 0; v < mVoices; ++v)
        {
            mLfos[v].SetParameterValue(LFO::kRateUnSynced, rate);
            mLfos[v].SetParameterValue(LFO::kPhaseInit,
                                       360.0f * static_cast<float>(v) / static_cast<float>(mVoices));
        }
    }
    if (IsParamChanged(kDryWet))
        mDryWetSmoother.SetTarget(GetParameterValue(kDryWet));
    if (IsParamChanged(kFBPolarity))
        mFeedbackSign = FeedbackSign();
    if (IsParamChanged(kStereoMode))
    {
        const float stereo = GetParameterNormalized(kStereoMode);
        mStereo = stereo > 0.5f;
        for (LFO& lfo : mLfos)
            lfo.SetParameterNormalized(LFO::kStereo, stereo);
        mChannels = mStereo ? 2 : 1;
    }
    if (IsParamChanged(kLFOShape))
    {
        const float waveform = static_cast<int>(GetParameterValue(kLFOShape)) == 1 ? 1.0f : 0.0f;
        for (LFO& lfo : mLfos)
            lfo.SetParameterValue(LFO::kWaveform, waveform);
    }
    if (IsParamChanged(kLPFOn) || IsParamChanged(kHPFOn))
    {
        mLowPassOn = GetParameterNormalized(kLPFOn) > 0.5f;
        mHighPassOn = GetParameterNormalized(kHPFOn) > 0.5f;
    }
    if (IsParamChanged(kLPFfc))
        mLowPassCutoff.SetTarget(GetParameterValue(kLPFfc));
    if (IsParamChanged(kHPFfc))
        mHighPassCutoff.SetTarget(GetParameterValue(kHPFfc));
    for (LFO& lfo : mLfos)
    {
        if (IsParamChanged(kMidiSync))
            lfo.SetParameterNormalized(LFO::kMidiSync, GetParameterNormalized(kMidiSync));
        if (IsParamChanged(kRateSynced))
            lfo.SetParameterValue(LFO::kRateSynced, GetParameterValue(kRateSynced));
        if (IsParamChanged(kRateSyncedType))
            lfo.SetParameterNormalized(LFO::kRateSyncedType, GetParameterNormalized(kRateSyncedType));
    }
    if (mLowPassOn)
    {
        const float fc = mLowPassCutoff.Tick();
        if (fc != mLowPassFc)
            ComputeLowPass(fc);
    }
    if (mHighPassOn)
    {
        const float fc = mHighPassCutoff.Tick();
        if (fc != mHighPassFc)
            ComputeHighPass(fc);
    }
    return true;
}

bool Chorus::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0 || context.mInputCount == 0 || context.mOutputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;

    // 1. Dry/wet ramp; the gains are recomputed only while it moves.
    mDryWetSmoother.SetTarget(GetParam(kDryWet).GetModulatedValue(context, 2));
    const bool settled = mDryWetSmoother.IsAtRest();
    if (!settled)
        mGainsValid = false;
    mDryWetSmoother.ProcessBlock(mDryWetRamp, n);

    // 2. Feedback, delay and depth ramps.
    mFeedbackSmoother.SetTarget(GetParam(kFeedback).GetModulatedValue(context, 4) * mFeedbackSign);
    mFeedbackSmoother.TickBlock(mFeedbackRamp, n);
    mDelaySmoother.TickBlock(mDelayRamp, n);
    mDepthSmoother.TickBlock(mDepthRamp, n);

    // 3. One LFO value per voice and block.
    const float* gate = IsInputActive(context, 3) ? context.mInputs[3] : nullptr;
    const float tempo = UsableTempo(context.mTempo, mLfoTempo);
    for (unsigned v = 0; v < mVoices; ++v)
    {
        const float* lfoInputs[2] = {gate, nullptr};
        float* lfoOutputs[2] = {mLfoOut[v][0], mLfoOut[v][1]};
        ModuleProcessContext lfoContext = context;
        lfoContext.mInputs = lfoInputs;
        lfoContext.mInputCount = 2;
        lfoContext.mOutputs = lfoOutputs;
        lfoContext.mOutputCount = 2;
        lfoContext.mFrameCount = n;
        lfoContext.mTempo = tempo;
        lfoContext.mSideChainInputs = nullptr;
        lfoContext.mSideChainInputCount = 0;
        lfoContext.mAdditionalOutputs = nullptr;
        lfoContext.mAdditionalOutputCount = 0;
        RunModuleBlock(mLfos[v], lfoContext);
    }

    // 4. The block's LFO value becomes a ramp.
    for (unsigned c = 0; c < mChannels; ++c)
        for (unsigned v = 0; v < mVoices; ++v)
        {
            SmootherInterpLPF& s = mLfoSmoothers[c][v];
            float* values = mLfoOut[v][c];
            if (IsFirstBlock())
                s.JumpTo(values[0]);
            s.SetTarget(values[0]);
            s.ProcessBlock(values, n);
        }

    // 5. Equal-power gains. A settled ramp is constant: fill the whole buffer so that a longer
    // block later still reads valid gains.
    if (!settled || !mGainsValid)
    {
        const unsigned count = settled ? mBlockSize : n;
        for (unsigned i = 0; i < count; ++i)
        {
            const float m = mDryWetRamp[std::min(i, n - 1)];
            // cos(pi / 2) in single precision is not 0: fully wet must carry no dry signal.
            mDryGain[i] = m >= 1.0f ? 0.0f : PolyCos(m * kHalfPi);
            mWetGain[i] = PolySin(m * kHalfPi);
        }
        mGainsValid = settled;
    }

    // 6. Voices.
    const float* inLeft = context.mInputs[0];
    const float* inRight = context.mInputCount > 1 ? context.mInputs[1] : nullptr;
    float* outLeft = context.mOutputs[0];
    float* outRight = context.mOutputCount > 1 ? context.mOutputs[1] : nullptr;
    for (unsigned i = 0; i < n; ++i)
    {
        float x[2];
        x[0] = inLeft[i];
        x[1] = inRight != nullptr ? inRight[i] : x[0];
        if (!mStereo && inRight != nullptr)
            x[0] = (x[0] + x[1]) * 0.5f;
        float delay = mDelayRamp[i];
        float depth = mDepthRamp[i];
        if (depth >= delay)
        {
            depth = delay - 1.0f;
            mDepthRamp[i] = depth;
        }
        const float feedback = mFeedbackRamp[i];
        const float wet = mWetGain[i] * mSqrtInvVoices;
        float accumulator[2] = {0.0f, 0.0f};
        for (unsigned c = 0; c < mChannels; ++c)
        {
            const float xc = x[c];
            float voices = 0.0f;
            for (unsigned v = 0; v < mVoices; ++v)
            {
                DelayLineBase<float>& line = mLines[c][v];
                const float position = mVoiceOffset[v] + delay + depth * mLfoOut[v][c][i];
                const float whole = std::floor(position);
                float y;
                if (whole <= 0.0f)
                    y = xc;
                else
                {
                    const auto p = static_cast<int32_t>(whole);
                    const float a = line.Read(p);
                    const float b = line.Read(p + 1);
                    const float f = position - whole;
                    float& s = mInterpolationState[c][v];
                    y = (a - s) * (1.0f - f) / (1.0f + f) + b;
                    s = y;
                }
                if (mLowPassOn)
                {
                    float& s = mLowPassState[c][v];
                    const float out = mLowPass.b0 * y + s;
                    s = mLowPass.b1 * y - mLowPass.a1 * out;
                    y = out;
                }
                if (mHighPassOn)
                {
                    float& s = mHighPassState[c][v];
                    const float out = mHighPass.b0 * y + s;
                    s = mHighPass.b1 * y - mHighPass.a1 * out;
                    y = out;
                }
                line.Write(xc - feedback * y);
                voices += y;
            }
            // The N dry shares of 1/N sum to the dry signal itself: adding it once keeps a
            // dry-only setting bit-exact.
            accumulator[c] = mDryGain[i] * xc + voices * wet;
        }
        outLeft[i] = accumulator[0];
        if (outRight != nullptr)
            outRight[i] = mStereo ? accumulator[1] : accumulator[0];
    }
    return true;
}

} // namespace Quorvel::dsp
