#include "engine/modules/effects/AnalogDelay.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/modules/effects/UsableTempo.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

constexpr float kSemitoneSpan = 6.0f;
constexpr float kCompressorGain = 0.951778531f;
constexpr float kExpanderGain = 1.96428573f;
constexpr float kRail = 7.5f;
constexpr float kInvRail = 1.0f / 7.5f;
constexpr float kMakeUp = 2.5118864f; // 8 dB
constexpr double kToneCorner = 942.477844;
constexpr double kEnvelopeTime = 0.01;

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithMapping("DelayTime", Kind::kLinear, false, 0.1f, 1.5f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("DelayTimeSynced", static_cast<unsigned>(AnalogDelay::kNoteLengths.size()),
                                     0.0f, 1.0f));
    p.emplace_back("FeedbackAmount");
    p.push_back(ModuleParam::WithMapping("LFORateUnSynced", Kind::kExponential, false, 1.0f, 20.0f, 4.5f, 0.5f));
    p.push_back(ModuleParam::WithMapping("LFODepth", Kind::kExponential, false, 0.0f, 1.0f, 4.5f, 0.5f));
    p.push_back(ModuleParam::WithMapping("FeedbackTone", Kind::kExponential, false, 0.0f, 1.0f, -4.5f, 0.5f));
    p.push_back(ModuleParam::Stepped("RateSyncedType", 3, 0.0f, 1.0f));
    p.emplace_back("DryWet");
    return p;
}

// Odd and close to tanh, in three pieces.
float Saturate(float x)
{
    const float a = std::fabs(x);
    float y;
    if (a <= 1.0f)
        y = a - 0.13519187f * a * a - 0.10321398f * a * a * a;
    else if (a <= 2.0f)
        y = ((0.085758323f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f;
    else
        y = (a - 1.5091578f) / (a - 1.4908422f);
    return x < 0.0f ? -y : y;
}

float Rail(float x)
{
    return kRail * Saturate(x * kInvRail);
}

// A low-pass or band-pass biquad from its bilinear-transform terms in fs.
struct Denominator
{
    double d, a1, a2;
};
Denominator Terms(double fs, double first, double second)
{
    const double d = 1.0 + first * fs + second * fs * fs;
    return {d, (2.0 - 2.0 * second * fs * fs) / d, (1.0 - first * fs + second * fs * fs) / d};
}
} // namespace

AnalogDelay::AnalogDelay() : ModuleContainer<LFO>("AnalogDelay", 3, 2, OwnParameters(), MemberArgs("LFO", 0x42424431u))
{
    std::copy(kNoteLengths.begin(), kNoteLengths.end(), mNotes.begin());
    mNoteCount = static_cast<unsigned>(kNoteLengths.size());
    LFO& lfo = GetLfo();
    lfo.SetParameterNormalized(LFO::kControlRate, 1.0f);
    lfo.SetParameterValue(LFO::kWaveform, 0.0f);
    lfo.GetParam(LFO::kRateUnSynced) = ModuleParam::WithMapping(
        "RateUnSynced", Kind::kExponential, false, Own(kLFORateUnSynced).GetLow(), Own(kLFORateUnSynced).GetHigh(),
        4.5f, 0.5f);
    Reset(true);
}

void AnalogDelay::SetSyncTable(const float* noteValues, unsigned count)
{
    mNoteCount = std::clamp(count, 1u, kMaxSyncNotes);
    if (count == 0)
        mNotes[0] = kNoteLengths[0];
    else
        std::copy(noteValues, noteValues + mNoteCount, mNotes.begin());
    Own(kDelayTimeSynced) = ModuleParam::Stepped("DelayTimeSynced", mNoteCount, 0.0f, 1.0f);
    // The rebuilt record counts as changed: the next update reads the new table.
    SetParameterNormalized(kDelayTimeSynced, 1.0f);
    SetParameterNormalized(kDelayTimeSynced, 0.0f);
}

float AnalogDelay::FreeDelay()
{
    // Plain values set directly are not clamped by the record; the clock stays within its range.
    return std::clamp(Own(kDelayTime).GetPlainValue() - mCentre, mLowerLimit, mUpperLimit);
}

bool AnalogDelay::SyncedDelay(float& seconds)
{
    // A host without a tempo (0, negative, not a number) leaves the delay where it is.
    if (!(mLastTempo > 0.0f) || !std::isfinite(mLastTempo))
        return false;
    const auto index = static_cast<std::size_t>(
        std::clamp(Own(kDelayTimeSynced).GetPlainValue(), 0.0f, static_cast<float>(mNoteCount - 1)));
    float length = std::max(mNotes[index] * 240.0f / mLastTempo - mCentre, mLowerLimit);
    if (mSyncKind == 1)
        length *= 2.0f / 3.0f;
    else if (mSyncKind == 2)
        length *= 1.5f;
    seconds = length;
    return true;
}

void AnalogDelay::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = std::max(sampleRate, 1.0f);
    mMaxBlock = std::max(maxBlockSize, 1u);
    mInvMaxBlock = 1.0f / static_cast<float>(mMaxBlock);
    const double fs = mSampleRate;

    // The LFO is stepped one frame per call, so its rate stays in hertz whatever the host's
    // block length.
    const float rateMinimum = std::max(Own(kLFORateUnSynced).GetLow(), 0.01f);
    const float rateMaximum = std::max(Own(kLFORateUnSynced).GetHigh(), rateMinimum);
    GetLfo().GetParam(LFO::kRateUnSynced) =
        ModuleParam::WithMapping("RateUnSynced", Kind::kExponential, false, rateMinimum, rateMaximum, 4.5f, 0.5f);
    GetLfo().SetParamsChanged(true);

    mCentre = (std::exp2(kSemitoneSpan / 12.0f) - 1.0f) / (8.0f * rateMinimum);
    mDepthScale = rateMinimum * mCentre;
    mLowerLimit = Own(kDelayTime).GetLow() - mCentre;
    mUpperLimit = Own(kDelayTime).GetHigh() + mCentre;
    mDelaySmoother.mRange = mUpperLimit - mLowerLimit;
    mDelaySmoother.mTime = 0.05f;
    mDelaySmoother.mSampleRate = mSampleRate;
    mDelaySmoother.mSamplesPerTick = mMaxBlock;
    mDelaySmoother.UpdateCoefficients();
    mFeedbackSmoother.mRange = 1.0f;
    mFeedbackSmoother.mTime = 0.05f;
    mFeedbackSmoother.mSampleRate = mSampleRate;
    mFeedbackSmoother.mSamplesPerTick = mMaxBlock;
    mFeedbackSmoother.UpdateCoefficients();
    for (auto [smoother, time, perTick] :
         {std::tuple{&mToneSmoother, 0.2, mMaxBlock}, std::tuple{&mDryWetSmoother, 0.2, 1u},
          std::tuple{&mDepthSmoother, 0.05, 1u}, std::tuple{&mRateSmoother, 0.05, 1u}})
    {
        smoother->mTime = time;
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerTick = perTick;
        smoother->UpdateCoefficients();
    }

    const unsigned block = (mMaxBlock + 3u) & ~3u;
    const bool shrink = mWork.size() > 2u * block;
    mWork.assign(2u * block, 0.0f);
    if (shrink)
        mWork.shrink_to_fit();
    mDepthRamp = mWork.data();
    mRateRamp = mWork.data() + block;

    {
        const auto t = Terms(fs, 0.020055188, 1.10376e-6);
        mH1 = {static_cast<float>(0.020055188 * fs / t.d), 0.0f, static_cast<float>(-0.020055188 * fs / t.d),
               static_cast<float>(t.a1), static_cast<float>(t.a2)};
    }
    {
        const auto t = Terms(fs, 0.00904, 1.056e-6);
        const double b1 = (2.0 - 2.112e-6 * fs * fs) / t.d;
        mH2 = {static_cast<float>((1.0 + 0.00464 * fs + 1.056e-6 * fs * fs) / t.d), static_cast<float>(b1),
               static_cast<float>((1.0 - 0.00464 * fs + 1.056e-6 * fs * fs) / t.d), static_cast<float>(b1),
               static_cast<float>(t.a2)};
    }
    auto lowPass = [&](double numerator, double first, double second) {
        const auto t = Terms(fs, first, second);
        const double b0 = numerator / t.d;
        return BiquadCoefficients{static_cast<float>(b0), static_cast<float>(2.0 * b0), static_cast<float>(b0),
                                  static_cast<float>(t.a1), static_cast<float>(t.a2)};
    };
    mH3 = lowPass(1.36, 8.64e-5, 7.614259e-9);
    mH5 = lowPass(2.3645737, 5.472898e-5, 7.461335e-9);
    mH6 = lowPass(1.3839688, 1.3992323e-4, 7.3517135e-9);
    {
        const auto t = Terms(fs, 0.01128, 8.836e-7);
        mH7 = {0.0f, 0.0f, 0.0f, static_cast<float>(t.a1), static_cast<float>(t.a2)};
    }
    {
        const double k = 6.526123e-5 * fs;
        mH4.b0 = mH4.b1 = static_cast<float>(0.07122206 / (1.0 + k));
        mH4.a1 = static_cast<float>((1.0 - k) / (1.0 + k));
    }
    {
        const double k = 2.0 * kEnvelopeTime * fs;
        mEnvelope.b0 = mEnvelope.b1 = static_cast<float>(1.0 / (1.0 + k));
        mEnvelope.a1 = static_cast<float>((1.0 - k) / (1.0 + k));
    }
    mTone.a1 = static_cast<float>((kToneCorner - fs) / (fs + kToneCorner));
    mModulationLength = static_cast<int32_t>(std::ceil(2.0 * mCentre * fs)) + 1;
    for (Channel& ch : mChannels)
    {
        ch.ring = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(kStages));
        ch.modulationLine = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(mModulationLength));
    }
    mLinesStale = true;
}

void AnalogDelay::Reset(bool)
{
    std::fill(mWork.begin(), mWork.end(), 0.0f);
    for (Channel& ch : mChannels)
    {
        ch.h1 = ch.h2 = ch.h3 = ch.h5 = ch.h6 = ch.h7 = {};
        ch.h4 = ch.envelope = ch.expanderEnvelope = ch.tone = {};
        ch.fedBack = 0.0f;
        ch.phase = 0.0f;
        ch.write = 0;
        ch.next = 1;
        ch.last = 0.0f;
        ch.modulationWrite = 0;
    }
    mLinesStale = true;
    mFeedback = 0.0f;

    mSynced = IsSyncedMode();
    // Synced without a tempo yet: the delay stays as it was.
    float delay = std::max(mDelaySmoother.mCurrent, mLowerLimit);
    if (!mSynced)
        delay = FreeDelay();
    else
        SyncedDelay(delay);
    mDelaySmoother.JumpTo(delay);

    mFeedbackSmoother.JumpTo(Own(kFeedbackAmount).GetPlainValue());
    mToneSmoother.JumpTo(Own(kFeedbackTone).GetPlainValue());
    mDryWetSmoother.JumpTo(Own(kDryWet).GetPlainValue());
    mDepthSmoother.JumpTo(Own(kLFODepth).GetPlainValue());
    mRateSmoother.JumpTo(Own(kLFORateUnSynced).GetPlainValue());
    GetLfo().SetParameterValue(LFO::kRateUnSynced, static_cast<float>(mRateSmoother.mCurrent));
    ApplyParameters(true);
}

void AnalogDelay::StepDelay()
{
    mDelaySmoother.Tick();
    // At least one tick per 512 samples' worth of phase: the clock loop always ends.
    mSamplesPerTick = std::max(mDelaySmoother.mCurrent * mSampleRate / static_cast<float>(kStages), 1.0f / 512.0f);
    mInvSamplesPerTick = 1.0f / mSamplesPerTick;
}

void AnalogDelay::StepFeedback()
{
    mFeedback = mFeedbackSmoother.Tick();
    const double fs = mSampleRate;
    const double d = 1.0 + 0.01128 * fs + 8.836e-7 * fs * fs;
    const auto b0 = static_cast<float>(mFeedback * 3.75 * 0.0094 * fs / d);
    mH7.b0 = b0;
    mH7.b2 = -b0;
}

void AnalogDelay::StepTone()
{
    const double m = mToneSmoother.Tick();
    const double fs = mSampleRate;
    const double o = kToneCorner / (fs + kToneCorner);
    const double r = (300.0 * fs / (fs + kToneCorner)) / (5000.0 - 4700.0 * m);
    mTone.b0 = static_cast<float>(o + r);
    mTone.b1 = static_cast<float>(o - r);
}

void AnalogDelay::ApplyParameters(bool force)
{
    if (force || OwnChanged(kRateSyncedType))
        mSyncKind = std::clamp(static_cast<int>(Own(kRateSyncedType).GetPlainValue()), 0, 2);
    if (force || OwnChanged(kLFORateUnSynced))
        mRateSmoother.SetTarget(Own(kLFORateUnSynced).GetPlainValue());
    if (force || OwnChanged(kLFODepth))
        mDepthSmoother.SetTarget(Own(kLFODepth).GetPlainValue());

    const bool synced = IsSyncedMode();
    const bool modeChanged = synced != mSynced;
    mSynced = synced;
    if (synced)
    {
        float seconds;
        if ((force || modeChanged || OwnChanged(kDelayTimeSynced) || OwnChanged(kRateSyncedType)) &&
            SyncedDelay(seconds))
            mDelaySmoother.SetTarget(seconds);
    }
    else if (force || modeChanged || OwnChanged(kDelayTime))
        mDelaySmoother.SetTarget(FreeDelay());

    if (force || OwnChanged(kFeedbackAmount))
        mFeedbackSmoother.SetTarget(Own(kFeedbackAmount).GetPlainValue());
    if (force || OwnChanged(kFeedbackTone))
        mToneSmoother.SetTarget(Own(kFeedbackTone).GetPlainValue());
    if (force || OwnChanged(kDryWet))
        mDryWetSmoother.SetTarget(Own(kDryWet).GetPlainValue());

    if (force)
    {
        StepDelay();
        StepFeedback();
    }
    else if (mFeedbackSmoother.mCurrent != mFeedbackSmoother.mTarget)
        StepFeedback();
    if (force || mToneSmoother.mCurrent != mToneSmoother.mTarget)
        StepTone();
}

bool AnalogDelay::UpdateParameters(const ModuleProcessContext&)
{
    ApplyParameters(false);
    return true;
}

float AnalogDelay::ProcessSample(Channel& ch, float x, float modulation, float mix)
{
    const float u = ch.h1.Run(mH1, x);
    const float fb2 = 2.0f * ch.fedBack;
    const float v = ch.h2.Run(mH2, 2.0f * u - fb2) + fb2;

    // 2:1 compressor: divide by the square root of the envelope.
    const float env = ch.envelope.Run(mEnvelope, std::fabs(v));
    const float c = env >= 1e-6f ? kCompressorGain * v / std::sqrt(env) : 0.0f;
    const float a = ch.h4.Run(mH4, ch.h3.Run(mH3, Rail(c)));

    // Bucket brigade: the clock writes interpolated input samples at its own rate.
    const float T = mSamplesPerTick;
    float p = ch.phase;
    float* ring = ch.ring.get();
    while (p < 1.0f)
    {
        ring[ch.write] = ch.last + (a - ch.last) * p;
        ch.write = ch.next;
        if (++ch.next >= kStages)
            ch.next = 0;
        p += T;
    }
    p -= 1.0f;
    ch.last = a;
    ch.phase = p;
    const float oldest = ring[ch.write];
    const float b = p >= T ? oldest : ring[ch.next] + (oldest - ring[ch.next]) * (p * mInvSamplesPerTick);

    // Modulation line: the read stays between the sample just written and the line's end.
    float* line = ch.modulationLine.get();
    const int32_t length = mModulationLength;
    line[ch.modulationWrite] = 3.0f * Saturate(b * (1.0f / 2.4f));
    float w = (modulation + mCentre) * mSampleRate;
    w = w > 0.0f ? std::min(w, static_cast<float>(length - 2)) : 0.0f; // also catches not-a-number
    const auto whole = static_cast<int32_t>(w);
    const float fraction = w - static_cast<float>(whole);
    int32_t i0 = ch.modulationWrite - whole;
    if (i0 < 0)
        i0 += length;
    const int32_t i1 = i0 == 0 ? length - 1 : i0 - 1;
    const float read = line[i0] + (line[i1] - line[i0]) * fraction;
    if (++ch.modulationWrite >= length)
        ch.modulationWrite = 0;

    const float y = ch.h6.Run(mH6, ch.h5.Run(mH5, read));
    // 1:2 expander: multiply by the envelope.
    const float env2 = ch.expanderEnvelope.Run(mEnvelope, std::fabs(y));
    const float z = kExpanderGain * env2 * y;
    const float q = ch.tone.Run(mTone, Rail(z));
    ch.fedBack = ch.h7.Run(mH7, q);
    return (1.0f + kMakeUp * mix) * (x - mix * (x + q));
}

bool AnalogDelay::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, static_cast<uint32_t>(mWork.size() / 2));
    if (n == 0 || context.mInputCount == 0 || context.mOutputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr ||
        mChannels[0].ring == nullptr)
        return true;
    if (mLinesStale)
    {
        for (Channel& ch : mChannels)
        {
            std::fill_n(ch.ring.get(), kStages, 0.0f);
            std::fill_n(ch.modulationLine.get(), mModulationLength, 0.0f);
        }
        mLinesStale = false;
    }

    if (mSynced && context.mTempo != mLastTempo)
    {
        mLastTempo = context.mTempo;
        float seconds;
        if (SyncedDelay(seconds))
            mDelaySmoother.SetTarget(seconds);
    }
    StepDelay();

    const bool rateMoving = mRateSmoother.mCurrent != mRateSmoother.mTarget;
    mDepthSmoother.TickBlock(mDepthRamp, n);
    mRateSmoother.TickBlock(mRateRamp, n);

    const float* inLeft = context.mInputs[0];
    const float* inRight = context.mInputCount > 1 && context.mInputs[1] != nullptr ? context.mInputs[1] : inLeft;
    float* outLeft = context.mOutputs[0];
    float* outRight = context.mOutputCount > 1 ? context.mOutputs[1] : nullptr;
    mDryWetSmoother.SetTarget(Own(kDryWet).GetModulatedValue(context, 2));

    LFO& lfo = GetLfo();
    const float* lfoInputs[2] = {nullptr, nullptr};
    float lfoValue = 0.0f;
    float* lfoOutputs[1] = {&lfoValue};
    ModuleProcessContext lfoContext = context;
    lfoContext.mInputs = lfoInputs;
    lfoContext.mInputCount = 2;
    lfoContext.mOutputs = lfoOutputs;
    lfoContext.mOutputCount = 1;
    lfoContext.mFrameCount = 1;
    lfoContext.mTempo = UsableTempo(context.mTempo, mLfoTempo);
    lfoContext.mSideChainInputs = nullptr;
    lfoContext.mSideChainInputCount = 0;
    lfoContext.mAdditionalOutputs = nullptr;
    lfoContext.mAdditionalOutputCount = 0;

    for (unsigned k = 0; k < n; ++k)
    {
        if (rateMoving)
            lfo.SetParameterValue(LFO::kRateUnSynced, mRateRamp[k]);
        RunModuleBlock(lfo, lfoContext);
        // The LFO's amplitude is reachable from outside; beyond +-1 the sweep would leave the
        // modulation line.
        float shape = lfoValue;
        if (!(std::fabs(shape) <= 1.0f))
            shape = shape > 0.0f ? 1.0f : (shape < 0.0f ? -1.0f : 0.0f); // not a number: centre
        const float modulation = mDepthRamp[k] * mDepthScale * shape / std::max(mRateRamp[k], 1e-3f);
        const auto mix = static_cast<float>(mDryWetSmoother.Tick());
        outLeft[k] = ProcessSample(mChannels[0], inLeft[k], modulation, mix);
        if (outRight != nullptr)
            outRight[k] = ProcessSample(mChannels[1], inRight[k], modulation, mix);
    }
    return true;
}

} // namespace Quorvel::dsp
