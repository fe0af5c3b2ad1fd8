#include "engine/modules/effects/PhaserMutron.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {

constexpr float kTwoPi = 6.28318548f;
constexpr double kLdrSeriesOhms = 220000.0;
constexpr double kStageCapacitance = 6.8e-9;   // farads
constexpr double kMinimumLdrFrequency = 110.0; // Hz: the LDR map's lower clamp

std::vector<ModuleParam> PhaserParameters()
{
    std::vector<ModuleParam> p;
    for (const char* name :
         {"Feedback", "Bypass", "Trimmer", "NbPoles", "Stereo", "SilentBypass", "SpreadLDR", "FilterBypass", "DryWet"})
        p.emplace_back(name);
    return p;
}

unsigned RoundUp4(unsigned n)
{
    return (n + 3u) & ~3u;
}

} // namespace

PhaserMutron::PhaserMutron(std::string name)
    : ModuleContainer<MultiModeFilterPresetChromaryFilter>(std::move(name), 4, 2, PhaserParameters(),
                                                           "MultiModeBiquad"),
      mCapacitorDeviations(6, 0.0f), mResistorSpreads(6, 1.0f)
{
    Own(kNbPoles) = ModuleParam::Stepped("NbPoles", 6, 0.0f, 1.0f);
    for (ChannelState& channel : mChannelState)
        for (SmootherLPF& s : channel.smoothers)
        {
            s.mTime = 0.06;
            s.mSamplesPerTick = 1;
            s.mEpsilon = 1e-12;
        }
    mFeedback.mTime = 0.0001;
    mFeedback.mSamplesPerTick = 1;
}

void PhaserMutron::SetTolerances(std::vector<float> capacitorDeviations, std::vector<float> resistorSpreads)
{
    mCapacitorDeviations = std::move(capacitorDeviations);
    mResistorSpreads = std::move(resistorSpreads);
}

float PhaserMutron::LdrFrequency(float x)
{
    const float f = (280.5525f * x + 73.574295f) / ((0.007816f * x - 0.15456f) * x + 1.0f);
    // The denominator never reaches zero; the clamp bounds the corners for any voltage, and a
    // NaN control reads as the floor.
    return f > 110.0f ? (f < 1000000.0f ? f : 1000000.0f) : 110.0f;
}

void PhaserMutron::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const float c = sampleRate;
    mSampleRate = c;
    mTwoRate = 2.0f * c;
    mBlockSize = maxBlockSize;
    mRounded = RoundUp4(std::max(maxBlockSize, 1u));

    // Inverting input stage, time constant 4.7 us.
    const float k1 = 9.4e-6f * c;
    const float d = 1.0f / (1.0f + k1);
    mInputStage = {-d, -d, (1.0f - k1) * d};
    // Feedback shelf: gain 2 at low, 1 at high frequencies.
    mShelf = {(2.0f + k1) * d, (2.0f - k1) * d, (1.0f - k1) * d};
    ComputeTrimmerCoefficients();
    const float k3 = 1.128e-5f * c;
    mBypassLowPass = {1.0f / (1.0f + k3), 1.0f / (1.0f + k3), (1.0f - k3) / (1.0f + k3)};

    mFeedback.mSampleRate = c;
    mFeedback.UpdateCoefficients();
    for (ChannelState& channel : mChannelState)
        for (SmootherLPF& s : channel.smoothers)
        {
            s.mSampleRate = c;
            s.UpdateCoefficients();
        }

    // 12 pole buffers per channel, two pre-filter outputs and a silent input for absent channels.
    mPoleStorage = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(mRounded) * 2 * kMaxStages);
    for (unsigned ch = 0; ch < 2; ++ch)
        for (unsigned j = 0; j < kMaxStages; ++j)
            mPoles[ch][j] = mPoleStorage.get() + static_cast<std::size_t>(mRounded) * (ch * kMaxStages + j);
    mWork.assign(static_cast<std::size_t>(mRounded) * 3, 0.0f);
    mWork.shrink_to_fit();
    mPreFiltered[0] = mWork.data();
    mPreFiltered[1] = mPreFiltered[0] + mRounded;
    mSilence = mPreFiltered[1] + mRounded;

    mFeedbackBandPass.b1 = 0.0f;
    mWetBandPass.b1 = 0.0f;
    mCoefficientsFor = -1.0f;
}

void PhaserMutron::ComputeFeedbackCoefficients(float f)
{
    const float c = mSampleRate;
    const float a0 = (0.62410283f * f - 0.9174312f) * f - 1.0f;
    const float a1 = (0.002776646f * f - 0.002785745f) * f - 0.0030230866f;
    const float a2 = (8.553103e-8f * f - 8.553103e-8f) * f - 5.3029236e-8f;
    const float den = a0 + (a1 + a2 * c) * c;
    SecondOrder& fb = mFeedbackBandPass;
    fb.b0 = -0.0012959247f * f * c / den;
    fb.b1 = 0.0f;
    fb.b2 = -fb.b0;
    fb.a1 = ((1.2482057f * f - 1.8348624f) * f - 2.0f + ((1.7106206e-7f - 1.7106206e-7f * f) * f + 1.0605847e-7f) * c * c) /
            den;
    fb.a2 = (a0 + (a2 * c - a1) * c) / den;

    // Resistance of the potentiometer network (ohms) and the wet path it shapes.
    const float r = 1.09e8f * f / (10000.0f * f + 10900.0f) + 10000.0f - 10000.0f * f;
    mWetPathGain = -4700.0f / (r + 4700.0f);
    const float h = 0.002209f * r / (r + 4700.0f);
    const float u = 1.88e-5f * c * h;
    const float t = 2.0f * h + 9.4e-6f;
    const float e = 1.0f / ((t + u) * c + 1.0f);
    SecondOrder& wet = mWetBandPass;
    wet.b0 = 9.4e-7f * r * c * e;
    wet.b1 = 0.0f;
    wet.b2 = -wet.b0;
    wet.a1 = (2.0f - 2.0f * u * c) * e;
    wet.a2 = ((u - t) * c + 1.0f) * e;
    mCoefficientsFor = f;
}

void PhaserMutron::ComputeTrimmerCoefficients()
{
    const float c = mSampleRate;
    const float rt = mTrimmerOhms + 6800.0f;
    const float g1 = 3.00094e-7f * rt + 0.003f;
    const float h = rt * c;
    const float e = 1.0f / ((g1 + 2.82e-13f * h) * c + 1.0f);
    const float a1 = (2.0f - 5.64e-13f * h * c) * e;
    const float a2 = ((2.82e-13f * h - g1) * c + 1.0f) * e;
    mTrimmerBandPass = {3e-7f * h * e, 0.0f, -3e-7f * h * e, a1, a2};
    mDryFilter = {(1.0f + 0.003f * c) * e, 2.0f * e, (1.0f - 0.003f * c) * e, a1, a2};
}

void PhaserMutron::ClearStages()
{
    for (ChannelState& channel : mChannelState)
        for (Stage& stage : channel.stages)
            stage = Stage{};
}

void PhaserMutron::Reset(bool hard)
{
    (void)hard;
    for (ChannelState& ch : mChannelState)
    {
        ch.inX = ch.inY = 0.0f;
        ch.fbW1 = ch.fbW2 = ch.fbQ1 = ch.fbQ2 = ch.shelfE1 = 0.0f;
        ch.wetM1 = ch.wetM2 = ch.trimN1 = ch.trimN2 = 0.0f;
        ch.rawX1 = ch.rawX2 = ch.dryO1 = ch.dryO2 = ch.bypassL1 = 0.0f;
    }
    ClearStages();
    const float f = Own(kFeedback).GetPlainValue();
    mFeedback.JumpTo(f);
    mFeedback.mEpsilon = std::max(std::fabs(static_cast<double>(f)) * 1e-12, 1e-20);
    ComputeFeedbackCoefficients(static_cast<float>(mFeedback.mCurrent));
}

double PhaserMutron::StageFrequency(unsigned stage, double y) const
{
    // Below the map's floor the LDR formula's denominator approaches zero (an infinite
    // resistance, then a negative one); the low-pass may undershoot the floor by a hair.
    y = std::max(y, kMinimumLdrFrequency);
    const double r = kLdrSeriesOhms / (0.009399645 * y - 1.0);
    const double spread = stage < mResistorSpreads.size() ? static_cast<double>(mResistorSpreads[stage]) : 1.0;
    const double deviation = stage < mCapacitorDeviations.size() ? static_cast<double>(mCapacitorDeviations[stage]) : 0.0;
    const double rs = std::max(r + (spread * r - r) * static_cast<double>(mSpread), 1.0);
    const double capacitance = std::max(kStageCapacitance + 6.8e-11 * deviation, 1e-12);
    // 1 / (2 pi C (R' || 220 k))
    return (rs + kLdrSeriesOhms) / (1382300.8 * rs * capacitance);
}

void PhaserMutron::PrimeLdr(unsigned channel, float volts)
{
    ChannelState& ch = mChannelState[channel];
    const double f = LdrFrequency(volts);
    std::fill(std::begin(ch.ldrX), std::end(ch.ldrX), f);
    std::fill(std::begin(ch.ldrY), std::end(ch.ldrY), f);
    // The stages start where the primed LDR places them instead of gliding in from elsewhere.
    for (unsigned j = 0; j < kMaxStages; ++j)
        ch.smoothers[j].JumpTo(static_cast<float>(StageFrequency(j, f)));
}

void PhaserMutron::RunLdr(unsigned channel, float volts, unsigned frames)
{
    ChannelState& ch = mChannelState[channel];
    const double f = LdrFrequency(volts);
    // Block-rate low-pass with fixed coefficients (the LDR's own inertia counted in blocks).
    const double y = 0.0027752046 * (f + ch.ldrX[0]) + 0.00058588339 * (ch.ldrX[1] + ch.ldrX[2]) -
                     0.00330882496 * (ch.ldrX[3] + ch.ldrX[4]) + 1.96736252 * ch.ldrY[0] - 0.967467189 * ch.ldrY[1];
    for (int i = 4; i > 0; --i)
        ch.ldrX[i] = ch.ldrX[i - 1];
    ch.ldrX[0] = f;
    ch.ldrY[1] = ch.ldrY[0];
    ch.ldrY[0] = y;

    const float twoRate = mTwoRate;
    for (unsigned j = 0; j < mStages; ++j)
    {
        SmootherLPF& s = ch.smoothers[j];
        s.SetTarget(static_cast<float>(StageFrequency(j, y)));
        float* poles = mPoles[channel][j];
        // The stage frequencies first, then the poles in a loop of their own that vectorises.
        s.TickBlock(poles, frames);
        for (unsigned i = 0; i < frames; ++i)
        {
            const float v = poles[i];
            poles[i] = (twoRate - kTwoPi * v) / (twoRate + kTwoPi * v);
        }
    }
}

bool PhaserMutron::UpdateParameters(const ModuleProcessContext& context)
{
    if (OwnChanged(kBypass))
        mBypass = Own(kBypass).GetPlainValue() > 0.5f;
    if (OwnChanged(kNbPoles))
    {
        const float value = std::clamp(Own(kNbPoles).GetPlainValue(), 0.0f, 5.0f);
        mStages = 2u * static_cast<unsigned>(value) + 2u;
        ClearStages();
    }
    if (OwnChanged(kTrimmer))
    {
        mTrimmerOhms = 10000.0f * Own(kTrimmer).GetPlainValue();
        ComputeTrimmerCoefficients();
    }
    if (OwnChanged(kFeedback))
    {
        const float f = Own(kFeedback).GetPlainValue();
        mFeedback.SetTarget(f);
    }
    if (OwnChanged(kStereo))
    {
        const float value = Own(kStereo).GetNormalizedValue();
        mChannels = value >= 0.5f ? 2u : 1u;
        SetParameterNormalized(kFilterStereo, value);
    }
    if (OwnChanged(kSilentBypass))
        mSilentBypass = Own(kSilentBypass).GetPlainValue();
    if (OwnChanged(kSpreadLDR))
        mSpread = Own(kSpreadLDR).GetPlainValue();
    if (OwnChanged(kFilterBypass))
        mFilterSkipped = Own(kFilterBypass).GetPlainValue() > 0.5f;
    if (OwnChanged(kDryWet))
    {
        const float mix = Own(kDryWet).GetPlainValue();
        mWetGain = 2.0f * mix;
        mDryGain = 2.0f - 2.0f * mix;
    }
    if (IsFirstBlock())
    {
        // After the parameters, so that the primed corners use this block's spread.
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            const unsigned index = 2 + ch;
            const float* control = (context.mInputs != nullptr && index < context.mInputCount) ? context.mInputs[index]
                                                                                               : nullptr;
            PrimeLdr(ch, control != nullptr ? control[0] : 0.0f);
        }
    }
    return true;
}

void PhaserMutron::ProcessChannel(unsigned channel, const float* input, const float* raw, float* output,
                                  unsigned frames)
{
    ChannelState& ch = mChannelState[channel];
    const unsigned stages = mStages;
    const FirstOrder in = mInputStage;
    const FirstOrder shelf = mShelf;
    const FirstOrder lp = mBypassLowPass;
    const SecondOrder trim = mTrimmerBandPass;
    const SecondOrder dry = mDryFilter;
    float* const* poles = mPoles[channel];
    // A smoother at rest ticks its target without moving: no call per frame then.
    const bool feedbackAtRest = mFeedback.IsAtRest();
    const auto restingFeedback = static_cast<float>(mFeedback.mTarget);

    for (unsigned n = 0; n < frames; ++n)
    {
        const float x = input[n];
        const float a = in.b0 * x + in.b1 * ch.inX - in.a1 * ch.inY;
        ch.inX = x;
        ch.inY = a;

        // The feedback smoother is shared: a second channel continues from where the first left it.
        const float f = feedbackAtRest ? restingFeedback : mFeedback.Tick();
        if (f != mCoefficientsFor)
            ComputeFeedbackCoefficients(f);
        const SecondOrder& fb = mFeedbackBandPass;
        const SecondOrder& wet = mWetBandPass;

        // Zero-input terms of this frame: what the band-pass and the shelf output for a zero input.
        const float z0 = fb.b1 * ch.fbW1 + fb.b2 * ch.fbW2 - fb.a1 * ch.fbQ1 - fb.a2 * ch.fbQ2;
        const float e0 = shelf.b1 * ch.fbQ1 - shelf.a1 * ch.shelfE1;

        // The chain as w = P v + S: stage i's state passes through the gains of the stages after it.
        float s[kMaxStages];
        float gain = 1.0f;
        float rest = 0.0f;
        for (unsigned i = 0; i < stages; ++i)
        {
            const float p = poles[i][n];
            s[i] = -ch.stages[i].previousInput + p * ch.stages[i].previousOutput;
            gain *= p;
            rest = rest * p + s[i];
        }
        const float loopGain = shelf.b0 * fb.b0 * gain;
        const float v = (a + e0 + shelf.b0 * (fb.b0 * rest + z0)) / (1.0f - loopGain);

        float w = v;
        for (unsigned i = 0; i < stages; ++i)
        {
            const float out = poles[i][n] * w + s[i];
            ch.stages[i].previousInput = w;
            ch.stages[i].previousOutput = out;
            w = out;
        }

        const float q = fb.b0 * w + z0;
        const float e = shelf.b0 * q + e0;
        const float m = mWetPathGain * (wet.b0 * w + wet.b1 * ch.fbW1 + wet.b2 * ch.fbW2) - wet.a1 * ch.wetM1 -
                        wet.a2 * ch.wetM2;
        ch.fbW2 = ch.fbW1;
        ch.fbW1 = w;
        ch.fbQ2 = ch.fbQ1;
        ch.fbQ1 = q;
        ch.shelfE1 = e;

        const float nt = trim.b0 * m + trim.b1 * ch.wetM1 + trim.b2 * ch.wetM2 - trim.a1 * ch.trimN1 - trim.a2 * ch.trimN2;
        ch.wetM2 = ch.wetM1;
        ch.wetM1 = m;
        ch.trimN2 = ch.trimN1;
        ch.trimN1 = nt;

        const float r = raw[n];
        const float o = dry.b0 * r + dry.b1 * ch.rawX1 + dry.b2 * ch.rawX2 - dry.a1 * ch.dryO1 - dry.a2 * ch.dryO2;
        const float l = lp.b0 * r + lp.b1 * ch.rawX1 - lp.a1 * ch.bypassL1;
        ch.rawX2 = ch.rawX1;
        ch.rawX1 = r;
        ch.dryO2 = ch.dryO1;
        ch.dryO1 = o;
        ch.bypassL1 = l;

        output[n] = mBypass ? (1.0f - mSilentBypass) * l : mWetGain * nt + mDryGain * o;
    }
}

bool PhaserMutron::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min(context.mFrameCount, mRounded);
    if (frames == 0 || mSilence == nullptr)
        return true;
    const unsigned channels = mChannels;

    const float* raw[2] = {mSilence, mSilence};
    for (unsigned ch = 0; ch < channels; ++ch)
        if (context.mInputs != nullptr && ch < context.mInputCount && context.mInputs[ch] != nullptr)
            raw[ch] = context.mInputs[ch];

    const float* phaserInput[2] = {raw[0], raw[1]};
    if (!mFilterSkipped)
    {
        const float* filterInputs[7] = {raw[0], channels == 2 ? raw[1] : nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr};
        float* filterOutputs[2] = {mPreFiltered[0], mPreFiltered[1]};
        ModuleProcessContext filterContext = context;
        filterContext.mInputs = filterInputs;
        filterContext.mInputCount = 7;
        filterContext.mOutputs = filterOutputs;
        filterContext.mOutputCount = 2;
        filterContext.mFrameCount = frames;
        auto& filter = Member<0>();
        if (filter.UpdateParameters(filterContext) && filter.GetInputCount() >= 7 && filter.GetOutputCount() >= 2)
        {
            filter.Process(filterContext);
            filter.SetFirstBlock(false);
            filter.SetParamsChanged(false);
        }
        phaserInput[0] = mPreFiltered[0];
        phaserInput[1] = mPreFiltered[1];
    }

    for (unsigned ch = 0; ch < channels; ++ch)
    {
        const unsigned controlIndex = 2 + ch;
        const float* control = (context.mInputs != nullptr && controlIndex < context.mInputCount)
                                   ? context.mInputs[controlIndex]
                                   : nullptr;
        RunLdr(ch, control != nullptr ? control[0] : 0.0f, frames);
        float* output = (context.mOutputs != nullptr && ch < context.mOutputCount) ? context.mOutputs[ch] : nullptr;
        if (output == nullptr)
            // Keep the channel's states running: its output just has nowhere to go.
            // (Each frame is read before it is written, so the pre-filter buffer can take it.)
            output = mPreFiltered[ch];
        ProcessChannel(ch, phaserInput[ch], raw[ch], output, frames);
    }
    return true;
}

} // namespace Quorvel::dsp
