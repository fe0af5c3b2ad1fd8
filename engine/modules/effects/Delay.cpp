#include "engine/modules/effects/Delay.h"

#include "basictools/math/mapping/AnyPotardMapping.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

constexpr float kMaxDelayMs = 2000.0f;
constexpr float kMinDelayMs = 2.0f;
constexpr float kMaxWidth = 0.2f;
constexpr float kLineSeconds = 4.0f;

ModuleParam Mapped(const char* name, int kind, float low, float high, float order = 1.0f)
{
    return ModuleParam::WithMapping(name, static_cast<unsigned>(kind), false, low, high, order, 0.5f);
}

bool Moving(const SmootherLPF& smoother)
{
    return smoother.mCurrent != smoother.mTarget;
}
} // namespace

Delay::Delay(std::string name) : UnitModule(std::move(name), 10, 2, std::size_t{kParamCount})
{
    std::copy(kNoteLengths.begin(), kNoteLengths.end(), mNotes.begin());
    mNoteCount = static_cast<unsigned>(kNoteLengths.size());
    AddParameter(Mapped("DelayTimeMs", Kind::kExponential, kMinDelayMs, kMaxDelayMs, 3.0f));
    AddParameter(Mapped("Feedback", Kind::kLinear, 0.0f, 1.0f));
    AddParameter(Mapped("Wet", Kind::kLinear, 0.0f, 1.0f));
    AddParameter(Mapped("HPFreq", Kind::kExponential, 20.0f, 10000.0f, 6.0f));
    AddParameter(Mapped("LPFreq", Kind::kExponential, 250.0f, 20000.0f, 6.0f));
    AddParameter(Mapped("StereoWidth", Kind::kLinear, 0.0f, kMaxWidth));
    AddParameter(Mapped("StereoWidthPP", Kind::kLinear, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("StereoMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("MidiSync", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("DelayTimeSynced", mNoteCount, 0.0f, 1.0f));
    AddParameter(Mapped("DelayFineMs", Kind::kBipolarPolynomial, -50.0f, 50.0f, 3.0f));
    AddParameter(Mapped("VibratoMaxAmount", Kind::kLinear, 0.0f, 100.0f));
    SetParameterValue(kDelayFineMs, 0.0f);
    SetParameterValue(kVibratoMaxAmount, 100.0f);
}

float Delay::SyncedSeconds(unsigned noteIndex, unsigned type, float tempo)
{
    return SyncedSeconds(kNoteLengths.data(), static_cast<unsigned>(kNoteLengths.size()), noteIndex, type, tempo);
}

float Delay::SyncedSeconds(const float* notes, unsigned count, unsigned noteIndex, unsigned type, float tempo)
{
    static constexpr float kBeats[3] = {240.0f, 160.0f, 360.0f};
    type = std::min(type, 2u);
    noteIndex = std::min(noteIndex, count - 1);
    float t = notes[noteIndex] * 240.0f / tempo;
    if (type == 1)
        t *= 0.6666667f;
    else if (type == 2)
        t *= 1.5f;
    if (t > kLineSeconds)
    {
        t = 0.0f;
        for (unsigned k = 0; k < count; ++k)
        {
            const float candidate = notes[k] * kBeats[type] / tempo;
            if (candidate < kLineSeconds)
                t = std::max(t, candidate);
        }
    }
    return std::max(t, 0.0001f);
}

void Delay::SetSyncTable(const float* noteValues, unsigned count)
{
    mNoteCount = std::clamp(count, 1u, kMaxSyncNotes);
    if (count == 0)
        mNotes[0] = kNoteLengths[0];
    else
        std::copy(noteValues, noteValues + mNoteCount, mNotes.begin());
    GetParam(kDelayTimeSynced) = ModuleParam::Stepped("DelayTimeSynced", mNoteCount, 0.0f, 1.0f);
    // The rebuilt record counts as changed: the next update reads the new table.
    SetParameterNormalized(kDelayTimeSynced, 1.0f);
    SetParameterNormalized(kDelayTimeSynced, 0.0f);
}

void Delay::ComputeFilter(Biquad& filter, float cutoff, bool highPass) const
{
    // Keep the corner below Nyquist whatever the rate: above it the cookbook terms fold back.
    cutoff = std::clamp(cutoff, 1.0f, mSampleRate * 0.49f);
    const float w = cutoff * 6.2831855f / mSampleRate;
    const float alpha = std::sin(w) * 0.70710355f;
    const float a0 = 1.0f + alpha;
    const float c = std::cos(w);
    if (highPass)
    {
        filter.b0 = filter.b2 = (1.0f + c) / (2.0f * a0);
        filter.b1 = -(1.0f + c) / a0;
    }
    else
    {
        filter.b0 = filter.b2 = (1.0f - c) / (2.0f * a0);
        filter.b1 = (1.0f - c) / a0;
    }
    filter.a1 = -2.0f * c / a0;
    filter.a2 = (1.0f - alpha) / a0;
}

void Delay::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = std::max(sampleRate, 1.0f);
    mSamplesPerMs = mSampleRate / 1000.0f;
    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    const float seconds = std::max(kLineSeconds, kMaxDelayMs / 1000.0f);
    mCapacity = static_cast<int32_t>(seconds * mSampleRate);
    mLeft.Resize(mCapacity + 5);
    mRight.Resize(static_cast<int32_t>(seconds * mSampleRate * (1.0f + kMaxWidth)) + 5);
    mMinimumDelay = std::max(2, static_cast<int32_t>(mSamplesPerMs * kMinDelayMs));

    for (SmootherLPF* s : {static_cast<SmootherLPF*>(&mDelaySmoother), &mWidthSmoother,
                           static_cast<SmootherLPF*>(&mWetSmoother), static_cast<SmootherLPF*>(&mSpreadSmoother)})
    {
        s->mSampleRate = mSampleRate;
        s->mSamplesPerTick = 1;
    }
    mDelaySmoother.mTime = mWidthSmoother.mTime = 0.2;
    mWetSmoother.mTime = mSpreadSmoother.mTime = 0.002;
    mWetSmoother.mRampLength = mSpreadSmoother.mRampLength = mBlockSize;
    for (SmootherLPF* s : {static_cast<SmootherLPF*>(&mDelaySmoother), &mWidthSmoother,
                           static_cast<SmootherLPF*>(&mWetSmoother), static_cast<SmootherLPF*>(&mSpreadSmoother)})
        s->UpdateCoefficients();
    mLowSlew.mRange = 20000.0f - 250.0f;
    mHighSlew.mRange = 10000.0f - 20.0f;
    for (SmootherSRL* s : {&mLowSlew, &mHighSlew})
    {
        s->mTime = 0.004f;
        s->mSampleRate = mSampleRate;
        s->mSamplesPerTick = mBlockSize;
        s->UpdateCoefficients();
    }
    for (auto* buffer : {&mWetGain, &mDryGain, &mDelayTime, &mWidth, &mSpread})
        buffer->assign(mBlockSize, 0.0f);
    ComputeFilter(mHighPass, mHighCut, true);
    ComputeFilter(mLowPass, mLowCut, false);
}

void Delay::Reset(bool)
{
    mLeft.Reset();
    mRight.Reset();
    mWidthSmoother.JumpTo(GetParameterValue(kStereoWidth));
    mWetSmoother.JumpTo(2.0f * GetParameterValue(kWet));
    mLowSlew.JumpTo(GetParameterValue(kLPFreq));
    mHighSlew.JumpTo(GetParameterValue(kHPFreq));
    for (Biquad* filter : {&mHighPass, &mLowPass})
        for (auto& channel : filter->s)
            std::fill(std::begin(channel), std::end(channel), 0.0f);
}

float Delay::BaseDelay(const ModuleProcessContext& context, bool modulated)
{
    if (mSync)
    {
        // A host that reports no tempo (0, negative, NaN) keeps the last synced time instead
        // of an endless or undefined delay.
        if (mTempo > 0.0f && std::isfinite(mTempo))
        {
            const float index = modulated ? GetParam(kDelayTimeSynced).GetModulatedValue(context, 3)
                                          : GetParameterValue(kDelayTimeSynced);
            mLastSyncedSeconds = SyncedSeconds(mNotes.data(), mNoteCount, static_cast<unsigned>(std::max(index, 0.0f)),
                                               mSyncedType, mTempo);
        }
        return mLastSyncedSeconds * mSampleRate;
    }
    const float ms = modulated ? GetParam(kDelayTimeMs).GetModulatedValue(context, 3) : GetParameterValue(kDelayTimeMs);
    return ms * mSamplesPerMs;
}

bool Delay::UpdateParameters(const ModuleProcessContext& context)
{
    mTempo = context.mTempo;
    if (IsParamChanged(kStereoMode))
        mNormalMode = GetParameterValue(kStereoMode) < 0.5f;
    if (IsParamChanged(kHPFreq))
    {
        mHighCut = GetParameterValue(kHPFreq);
        ComputeFilter(mHighPass, mHighCut, true);
    }
    if (IsParamChanged(kLPFreq))
    {
        mLowCut = GetParameterValue(kLPFreq);
        ComputeFilter(mLowPass, mLowCut, false);
    }
    if (IsParamChanged(kMidiSync))
        mSync = GetParameterValue(kMidiSync) >= 0.5f;
    if (IsParamChanged(kRateSyncedType))
        mSyncedType = std::min(static_cast<unsigned>(std::max(GetParameterValue(kRateSyncedType), 0.0f)), 2u);
    if (IsParamChanged(kVibratoMaxAmount))
        mVibratoAmount = GetParameterValue(kVibratoMaxAmount);
    if (IsFirstBlock())
    {
        const float d0 = std::clamp(BaseDelay(context, false), static_cast<float>(mMinimumDelay),
                                    static_cast<float>(mCapacity));
        mDelaySmoother.JumpTo(d0);
    }
    return true;
}

bool Delay::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min(context.mFrameCount, mBlockSize);
    if (frames == 0 || context.mInputCount == 0 || context.mOutputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;

    float d = BaseDelay(context, true);
    d += GetParam(kDelayFineMs).GetModulatedValue(context, 8) * mSamplesPerMs;
    const bool vibrato = IsInputActive(context, 9);
    if (vibrato)
        d += mVibratoAmount * mSamplesPerMs * context.mInputs[9][0];
    d = d == d ? std::clamp(d, static_cast<float>(mMinimumDelay), static_cast<float>(mCapacity))
               : static_cast<float>(mMinimumDelay);
    mDelaySmoother.SetTarget(d);
    mDelaySmoother.TickBlock(mDelayTime.data(), frames);

    if (mNormalMode)
    {
        mWidthSmoother.SetTarget(std::clamp(GetParam(kStereoWidth).GetModulatedValue(context, 7), 0.0f, kMaxWidth));
        mWidthSmoother.TickBlock(mWidth.data(), frames);
    }
    else
    {
        std::fill(mWidth.begin(), mWidth.begin() + frames, 0.0f);
        mSpreadSmoother.SetTarget(GetParam(kStereoWidthPP).GetModulatedValue(context, 7));
        mSpreadSmoother.ProcessBlock(mSpread.data(), frames);
    }
    const bool moving = vibrato || IsInputActive(context, 3) || (mNormalMode && IsInputActive(context, 7)) ||
                        Moving(mDelaySmoother) || Moving(mWidthSmoother);

    mWetSmoother.SetTarget(2.0f * GetParam(kWet).GetModulatedValue(context, 2));
    mWetSmoother.ProcessBlock(mWetGain.data(), frames);
    for (unsigned k = 0; k < frames; ++k)
    {
        const float v = mWetGain[k];
        mWetGain[k] = std::clamp(v, 0.0f, 1.0f);
        mDryGain[k] = std::clamp(2.0f - v, 0.0f, 1.0f);
    }
    const float fb = GetParam(kFeedback).GetModulatedValue(context, 4);

    mHighSlew.SetTarget(GetParam(kHPFreq).GetModulatedValue(context, 5));
    const float high = mHighSlew.Tick();
    if (high != mHighCut)
    {
        mHighCut = high;
        ComputeFilter(mHighPass, mHighCut, true);
    }
    mLowSlew.SetTarget(GetParam(kLPFreq).GetModulatedValue(context, 6));
    const float low = mLowSlew.Tick();
    if (low != mLowCut)
    {
        mLowCut = low;
        ComputeFilter(mLowPass, mLowCut, false);
    }

    const float* inL = context.mInputs[0];
    const float* inR = context.mInputCount > 1 ? context.mInputs[1] : nullptr;
    float* outL = context.mOutputs[0];
    float* outR = context.mOutputCount > 1 ? context.mOutputs[1] : nullptr;
    // Ping-pong reads the right line back even from a mono source: the bounce is the feedback.
    const bool readRight = inR != nullptr || !mNormalMode;
    auto tap = [moving](const DelayLineBase<float>& line, float delay) {
        const auto whole = static_cast<int32_t>(delay);
        return moving ? line.ReadInterpolated(whole, delay - static_cast<float>(whole)) : line.Read(whole);
    };
    for (unsigned k = 0; k < frames; ++k)
    {
        const float l = inL[k];
        const float r = inR ? inR[k] : 0.0f;
        const float dk = mDelayTime[k];
        const float tapL = tap(mLeft, dk);
        const float tapR = readRight ? tap(mRight, (1.0f + mWidth[k]) * dk) : 0.0f;
        const float fL = mLowPass.Tick(0, mHighPass.Tick(0, tapL));
        const float fR = mLowPass.Tick(1, mHighPass.Tick(1, tapR));
        float yL, yR;
        if (mNormalMode)
        {
            mLeft.Write(l + fb * fL);
            mRight.Write(r + fb * fR);
            yL = fL;
            yR = fR;
        }
        else
        {
            mRight.Write(fL);
            mLeft.Write((l + r) * 0.5f + fb * tapR);
            const float s = mSpread[k];
            const float m = (1.0f - s) * (fL + tapR) * 0.5f;
            yL = s * fL + m;
            yR = s * tapR + m;
        }
        outL[k] = mWetGain[k] * yL + mDryGain[k] * l;
        if (outR != nullptr)
            outR[k] = mWetGain[k] * yR + mDryGain[k] * r;
    }
    return true;
}

} // namespace Quorvel::dsp
