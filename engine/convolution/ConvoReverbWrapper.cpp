#include "engine/convolution/ConvoReverbWrapper.h"

#include <cmath>
#include <cstring>

namespace Quorvel::engine
{

using dsp::ModuleParam;
using dsp::MultiModeFilterPresetChromaryFilter;

namespace
{
constexpr float kHalfPi = 1.5707964f;

float DbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}

enum Buffers : unsigned
{
    kMono,
    kDryGain,
    kWetGain,
    kInGain,
    kOutGain,
    kGained,       // 5 channel arrays
    kLowPassed = kGained + 5,
    kHighPassed = kLowPassed + 5,
    kBufferCount = kHighPassed + 5
};

std::vector<ModuleParam> AdditionalParameters(std::size_t impulseCount)
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::Stepped("Bypass", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam("DryWet_Internal"));
    p.push_back(ModuleParam::Stepped("Monoize", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("InputGain", 1, false, -24.0f, 24.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("OutputGain", 1, false, -24.0f, 24.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("LPFOn", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::Stepped("HPFOn", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("LPFFreq", 4, false, 100.0f, 20000.0f, 6.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("HPFFreq", 4, false, 30.0f, 10000.0f, 6.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("Impulse", static_cast<unsigned>(std::max<std::size_t>(impulseCount, 1)), 0.0f,
                                     1.0f));
    return p;
}
} // namespace

ConvoReverbWrapper<true>::ConvoReverbWrapper(std::string name, std::vector<StaticImpulse> impulses)
    : Base(std::move(name), 5, 2, AdditionalParameters(impulses.size()), std::string(), std::string("InputLPF"),
           std::string("InputHPF")),
      mImpulses(std::move(impulses))
{
    for (dsp::SmootherLPF* s : {&mDry, &mWet, &mInGain, &mOutGain})
    {
        s->mTime = static_cast<double>(0.002f);
        s->mSamplesPerTick = 1;
        s->mEpsilon = 1e-12;
    }
    dsp::ConvolutionReverb& reverb = Reverb();
    reverb.SetParameterNormalized(dsp::ConvolutionReverb::kWet, 1.0f);
    reverb.GetParam(dsp::ConvolutionReverb::kStretch) =
        ModuleParam::WithMapping("Stretch", 1, false, 0.5f, 2.0f, 1.0f, 0.5f);
    reverb.SetParamsChanged(true);

    SetParameterValue(kInputGain, 0.0f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameterValue(kLPFOn, 0.0f);
    SetParameterValue(kHPFOn, 0.0f);
    // The low-pass starts open, at the top of its range.
    SetParameterValue(kLPFFreq, 20000.0f);
    SetParameterValue(kLPFOffset + MultiModeFilterPresetChromaryFilter::kMode, 0.0f);
    SetParameterValue(kLPFOffset + MultiModeFilterPresetChromaryFilter::kStereo, 1.0f);
    SetParameterValue(kLPFOffset + MultiModeFilterPresetChromaryFilter::kGaindB, 0.0f);
    SetParameterValue(kHPFFreq, 30.0f);
    SetParameterValue(kHPFOffset + MultiModeFilterPresetChromaryFilter::kMode, 4.0f);
    SetParameterValue(kHPFOffset + MultiModeFilterPresetChromaryFilter::kStereo, 1.0f);
    SetParameterValue(kHPFOffset + MultiModeFilterPresetChromaryFilter::kGaindB, 0.0f);

    // Runs on the reverb's resource worker: the audio thread only publishes the index.
    reverb.mLoader = [this](const std::string&, dsp::AlignedFloatVector& left, dsp::AlignedFloatVector& right,
                            float& sampleRate, std::optional<dsp::ConvolutionReverb::IrDecayData>& decay) {
        if (mImpulses.empty())
            return false;
        const std::uint64_t k = std::min<std::uint64_t>(mSelected.load(), mImpulses.size() - 1);
        const StaticImpulse& entry = mImpulses[k];
        const float x = DbToGain(entry.gainDb);
        left.assign(entry.sampleCount, 0.0f);
        right.assign(entry.right != nullptr ? entry.sampleCount : 0, 0.0f);
        for (std::uint64_t i = 0; i < entry.sampleCount; ++i)
        {
            left[i] = entry.left[i] * x;
            if (entry.right != nullptr)
                right[i] = entry.right[i] * x;
        }
        sampleRate = entry.sampleRate;
        decay = entry.decay;
        return true;
    };
}

void ConvoReverbWrapper<true>::ForwardFrequency(unsigned index)
{
    // The filters show the same frequency as the wrapper's own parameter.
    const float hz = Additional(index);
    const unsigned target =
        (index == kLPFFreq ? kLPFOffset : kHPFOffset) + MultiModeFilterPresetChromaryFilter::kFreq;
    Base::SetParameterValue(target, hz);
}

bool ConvoReverbWrapper<true>::SetParameterNormalized(unsigned index, float value)
{
    Base::SetParameterNormalized(index, value);
    if (index == kLPFFreq || index == kHPFFreq)
        ForwardFrequency(index);
    return true;
}

bool ConvoReverbWrapper<true>::SetParameterValue(unsigned index, float plainValue)
{
    Base::SetParameterValue(index, plainValue);
    if (index == kLPFFreq || index == kHPFFreq)
        ForwardFrequency(index);
    return true;
}

std::pair<unsigned, float> ConvoReverbWrapper<true>::MemberProcessSettings(unsigned maxBlockSize, float sampleRate)
{
    const bool allowed = sampleRate <= 48000.0f || static_cast<long long>(sampleRate) % 2 == 0;
    Reverb().SetDecimationAllowed(allowed);
    Reverb().SetDecimationCeiling(48000.0f);
    return {maxBlockSize, sampleRate};
}

void ConvoReverbWrapper<true>::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mFrames = (static_cast<std::size_t>(maxBlockSize) + 3) & ~std::size_t(3);
    mScratch.assign(mFrames * kBufferCount, 0.0f);
    mScratch.shrink_to_fit();
    mLowPassInputs[0] = Buffer(kGained);
    mLowPassInputs[1] = Buffer(kGained + 1);
    mLowPassOutputs[0] = Buffer(kLowPassed);
    mLowPassOutputs[1] = Buffer(kLowPassed + 1);
    mHighPassInputs[0] = Buffer(kLowPassed);
    mHighPassInputs[1] = Buffer(kLowPassed + 1);
    mHighPassOutputs[0] = Buffer(kHighPassed);
    mHighPassOutputs[1] = Buffer(kHighPassed + 1);
    mMonoInput[0] = Buffer(kMono);
    mStereoInputs[0] = Buffer(kHighPassed);
    mStereoInputs[1] = Buffer(kHighPassed + 1);
    for (dsp::SmootherLPF* s : {&mDry, &mWet, &mInGain, &mOutGain})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = 1;
        s->UpdateCoefficients();
    }
}

void ConvoReverbWrapper<true>::Reset(bool hard)
{
    (void)hard;
    const float theta = AdditionalNormalized(kBypass) > 0.5f ? 0.0f : Additional(kDryWet) * kHalfPi;
    mDry.JumpTo(std::cos(theta));
    mWet.JumpTo(std::sin(theta));
    mInGain.JumpTo(DbToGain(Additional(kInputGain)));
    mOutGain.JumpTo(DbToGain(Additional(kOutputGain)));
}

bool ConvoReverbWrapper<true>::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    float theta = 0.0f;
    if (AdditionalNormalized(kBypass) <= 0.5f)
        theta = GetAdditionalParam(kDryWet - kMemberParamCount).GetModulatedValue(context, 2) * kHalfPi;
    mDry.SetTarget(std::cos(theta));
    mWet.SetTarget(std::sin(theta));
    if (AdditionalChanged(kInputGain))
        mInGain.SetTarget(DbToGain(Additional(kInputGain)));
    if (AdditionalChanged(kOutputGain))
        mOutGain.SetTarget(DbToGain(Additional(kOutputGain)));
    if (AdditionalChanged(kImpulse))
    {
        mSelected.store(static_cast<std::uint64_t>(std::max(Additional(kImpulse), 0.0f)));
        Reverb().RequestImpulse("p", 1, true, true, mSampleRate);
    }
    return true;
}

bool ConvoReverbWrapper<true>::Process(const dsp::ModuleProcessContext& context)
{
    const std::uint32_t frames = std::min<std::uint32_t>(context.mFrameCount, static_cast<std::uint32_t>(mFrames));
    const unsigned outputs = std::min<unsigned>(context.mOutputCount, 2);
    if (AdditionalNormalized(kBypass) > 0.5f && mDry.mCurrent == mDry.mTarget && mWet.mCurrent == mWet.mTarget)
    {
        for (unsigned c = 0; c < outputs; ++c)
            if (context.mOutputs[c] != context.mInputs[std::min(c, context.mInputCount - 1)])
                std::memcpy(context.mOutputs[c], context.mInputs[std::min(c, context.mInputCount - 1)],
                            frames * sizeof(float));
        return true;
    }
    float* reverbOutputs[2] = {context.mOutputs[0], outputs >= 2 ? context.mOutputs[1] : context.mOutputs[0]};
    const float* in[2] = {context.mInputs[0], context.mInputCount >= 2 && context.mInputs[1] != nullptr
                                                  ? context.mInputs[1]
                                                  : context.mInputs[0]};

    float* inGain = Buffer(kInGain);
    for (std::uint32_t i = 0; i < frames; ++i)
        inGain[i] = mInGain.Tick();
    for (unsigned c = 0; c < 2; ++c)
    {
        float* gained = Buffer(kGained + c);
        for (std::uint32_t i = 0; i < frames; ++i)
            gained[i] = inGain[i] * in[c][i];
    }

    auto runFilter = [&](dsp::Module& filter, const float* const* inputs, float* const* outs, unsigned modulation) {
        dsp::ModuleProcessContext sub = context;
        const float* filterInputs[7] = {inputs[0], inputs[1],
                                        context.mInputCount > modulation ? context.mInputs[modulation] : nullptr};
        sub.mInputs = filterInputs;
        sub.mInputCount = 7;
        sub.mOutputs = outs;
        sub.mOutputCount = 2;
        sub.mFrameCount = frames;
        dsp::RunModuleBlock(filter, sub);
    };
    if (Additional(kLPFOn) != 0.0f)
        runFilter(Member<1>(), mLowPassInputs, mLowPassOutputs, 3);
    else
        for (unsigned c = 0; c < 2; ++c)
            std::memcpy(mLowPassOutputs[c], mLowPassInputs[c], frames * sizeof(float));
    if (Additional(kHPFOn) != 0.0f)
        runFilter(Member<2>(), mHighPassInputs, mHighPassOutputs, 4);
    else
        for (unsigned c = 0; c < 2; ++c)
            std::memcpy(mHighPassOutputs[c], mHighPassInputs[c], frames * sizeof(float));

    dsp::ModuleProcessContext sub = context;
    if (AdditionalNormalized(kMonoize) > 0.5f)
    {
        float* mono = Buffer(kMono);
        for (std::uint32_t i = 0; i < frames; ++i)
            mono[i] = (mHighPassOutputs[0][i] + mHighPassOutputs[1][i]) * 0.5f;
        sub.mInputs = mMonoInput;
        sub.mInputCount = 1;
    }
    else
    {
        sub.mInputs = mStereoInputs;
        sub.mInputCount = 2;
    }
    sub.mOutputs = reverbOutputs;
    sub.mOutputCount = outputs >= 2 ? 2 : 1;
    sub.mFrameCount = frames;
    dsp::RunModuleBlock(Reverb(), sub);

    float* wet = Buffer(kWetGain);
    float* dry = Buffer(kDryGain);
    float* outGain = Buffer(kOutGain);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        wet[i] = mWet.Tick();
        dry[i] = mDry.Tick();
        outGain[i] = mOutGain.Tick();
    }
    for (unsigned c = 0; c < outputs; ++c)
    {
        float* out = context.mOutputs[c];
        const float* input = in[c];
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] = wet[i] * out[i] * outGain[i] + dry[i] * input[i];
    }
    return true;
}

} // namespace Quorvel::engine
