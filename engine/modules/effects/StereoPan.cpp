#include "engine/modules/effects/StereoPan.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/modules/effects/PolySinCos.h"
#include "engine/modules/effects/UsableTempo.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

constexpr float kQuarterPi = 0.785398163f;

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> p;
    p.emplace_back("Amount");
    p.emplace_back("LoMono");
    p.push_back(ModuleParam::WithMapping("LoMonoCutoff", Kind::kLinear, false, 50.0f, 200.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Pan", Kind::kLinear, false, -1.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("PanMode", 2, 0.0f, 1.0f));
    p.emplace_back("Invert");
    return p;
}

// Gain of one side: x the swing amount, m the LFO value, p the signed static pan of this side.
template <bool kSine, bool kInvert>
void ApplyLaw(float* out, const float* source, const float* amount, const float* lfo, const float* pan,
              float panSign, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = amount[i];
        const float swing = kInvert ? -x * lfo[i] : x * lfo[i];
        const float p = panSign * pan[i];
        float gain = 1.0f + swing + p;
        if constexpr (kSine)
            gain = PolySin(gain * kQuarterPi) / PolySin((1.0f + x + std::fabs(p)) * kQuarterPi);
        out[i] = gain * source[i];
    }
}

void ConfigureInterp(SmootherInterpLPF& s, float sampleRate, unsigned rampLength)
{
    s.mTime = 0.05;
    s.mSampleRate = sampleRate;
    s.mSamplesPerTick = 1;
    s.mRampLength = std::max(rampLength, 1u);
    s.UpdateCoefficients();
}

ModuleProcessContext InnerContext(const ModuleProcessContext& outer, const float* const* inputs, unsigned inputCount,
                                  float* const* outputs, unsigned outputCount, unsigned frames)
{
    ModuleProcessContext inner = outer;
    inner.mInputs = inputs;
    inner.mInputCount = inputCount;
    inner.mOutputs = outputs;
    inner.mOutputCount = outputCount;
    inner.mFrameCount = frames;
    inner.mSideChainInputs = nullptr;
    inner.mSideChainInputCount = 0;
    inner.mAdditionalOutputs = nullptr;
    inner.mAdditionalOutputCount = 0;
    return inner;
}
} // namespace

StereoPan::StereoPan(std::string name)
    : ModuleContainer<LFO, MultibandSplitter>(std::move(name), 5, 2, OwnParameters(), MemberArgs("LFO", 0x50616e31u),
                                              "MultibandSplitter")
{
    SetParameterValue(kLoMonoCutoff, 150.0f);
    SetParameterValue(kPan, 0.0f);

    LFO& lfo = GetLfo();
    lfo.SetParameterValue(LFO::kWaveform, 0.0f);
    lfo.SetParameterNormalized(LFO::kControlRate, 1.0f);
    lfo.SetParameterNormalized(LFO::kStereo, 1.0f);
    lfo.SetParameterNormalized(LFO::kStereoSpread, 0.5f); // the two outputs 180 degrees apart
    lfo.SetParameterValue(LFO::kPhaseInit, 0.0f);

    MultibandSplitter& splitter = GetSplitter();
    splitter.SetParameterNormalized(MultibandSplitter::kLowMidCrossover, 0.0f);
    splitter.SetParameterNormalized(MultibandSplitter::kMidHighCrossover, 0.0f);
    splitter.SetParameterNormalized(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterNormalized(MultibandSplitter::kHighOnOff, 0.0f);
    splitter.SetParameterNormalized(MultibandSplitter::kStereo, 1.0f);
}

void StereoPan::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const float rate = std::max(sampleRate, 1.0f);
    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    const std::size_t size = 10u * mBlockSize;
    const bool shrink = mWork.size() > size;
    mWork.assign(size, 0.0f);
    if (shrink)
        mWork.shrink_to_fit();
    float* w = mWork.data();
    for (float** channel : {&mLfoLeft, &mLfoRight, &mAmount, &mPan})
    {
        *channel = w;
        w += mBlockSize;
    }
    for (float*& band : mBands)
    {
        band = w;
        w += mBlockSize;
    }
    for (SmootherInterpLPF* s : {&mLfoLeftSmoother, &mLfoRightSmoother, &mAmountSmoother, &mPanSmoother})
        ConfigureInterp(*s, rate, maxBlockSize);
    mCutoffSmoother.mTime = 0.05;
    mCutoffSmoother.mSampleRate = rate;
    mCutoffSmoother.mSamplesPerTick = std::max(maxBlockSize, 1u);
    mCutoffSmoother.UpdateCoefficients();
}

void StereoPan::Reset(bool)
{
    mLfoLeftSmoother.JumpTo(0.0f);
    mLfoRightSmoother.JumpTo(0.0f);
    mCutoffSmoother.JumpTo(Own(kLoMonoCutoff).GetPlainValue());
}

bool StereoPan::UpdateParameters(const ModuleProcessContext& context)
{
    if (IsFirstBlock())
    {
        mAmountSmoother.JumpTo(Own(kAmount).GetModulatedValue(context, 3));
        mPanSmoother.JumpTo(Own(kPan).GetModulatedValue(context, 4));
    }
    if (OwnChanged(kLoMono))
        mLoMono = Own(kLoMono).GetNormalizedValue() > 0.5f;
    if (OwnChanged(kLoMonoCutoff))
        mCutoffSmoother.SetTarget(Own(kLoMonoCutoff).GetPlainValue());
    if (OwnChanged(kPanMode))
        mPanMode = Own(kPanMode).GetPlainValue() >= 0.5f ? 1 : 0;
    if (OwnChanged(kInvert))
        mInvert = Own(kInvert).GetNormalizedValue() > 0.5f;
    return true;
}

bool StereoPan::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0 || context.mInputCount == 0 || context.mOutputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;
    const float* inLeft = context.mInputs[0];
    const float* inRight = context.mInputCount > 1 && context.mInputs[1] != nullptr ? context.mInputs[1] : inLeft;
    float* outLeft = context.mOutputs[0];
    float* outRight = context.mOutputCount > 1 ? context.mOutputs[1] : nullptr;

    // 1. Swing amount.
    mAmountSmoother.SetTarget(Own(kAmount).GetModulatedValue(context, 3));
    mAmountSmoother.ProcessBlock(mAmount, n);

    // 2, 3. One LFO value per side and block, ramped over the block.
    {
        const float* lfoInputs[2] = {context.mInputCount > 2 ? context.mInputs[2] : nullptr, nullptr};
        float* lfoOutputs[2] = {mLfoLeft, mLfoRight};
        ModuleProcessContext lfoContext = InnerContext(context, lfoInputs, 2, lfoOutputs, 2, n);
        lfoContext.mTempo = UsableTempo(context.mTempo, mLfoTempo);
        RunModuleBlock(GetLfo(), lfoContext);
        mLfoLeftSmoother.SetTarget(mLfoLeft[0]);
        mLfoRightSmoother.SetTarget(mLfoRight[0]);
        mLfoLeftSmoother.ProcessBlock(mLfoLeft, n);
        mLfoRightSmoother.ProcessBlock(mLfoRight, n);
    }

    // 4, 5. The low band, split off at the smoothed crossover.
    const float cutoff = mCutoffSmoother.Tick();
    const float* sourceLeft = inLeft;
    const float* sourceRight = inRight;
    if (mLoMono)
    {
        GetSplitter().SetParameterValue(MultibandSplitter::kLowMidCrossover, cutoff);
        const float* splitInputs[2] = {inLeft, inRight};
        RunModuleBlock(GetSplitter(), InnerContext(context, splitInputs, 2, mBands, 6, n));
        sourceLeft = mBands[2];
        sourceRight = mBands[3];
    }

    // 6, 7. Static pan; the swing shrinks toward the extremes so amount x |LFO| + |pan| <= 1.
    mPanSmoother.SetTarget(Own(kPan).GetModulatedValue(context, 4));
    mPanSmoother.ProcessBlock(mPan, n);
    if (mPanSmoother.mCurrent != 0.0 || mPanSmoother.mCurrent != mPanSmoother.mTarget || IsInputActive(context, 4))
        for (unsigned i = 0; i < n; ++i)
            mAmount[i] *= 1.0f - std::fabs(mPan[i]);

    // 8. Gains.
    auto apply = [&](float* out, const float* source, const float* lfo, float panSign) {
        if (mPanMode == 0)
        {
            if (mInvert)
                ApplyLaw<false, true>(out, source, mAmount, lfo, mPan, panSign, n);
            else
                ApplyLaw<false, false>(out, source, mAmount, lfo, mPan, panSign, n);
        }
        else if (mInvert)
            ApplyLaw<true, true>(out, source, mAmount, lfo, mPan, panSign, n);
        else
            ApplyLaw<true, false>(out, source, mAmount, lfo, mPan, panSign, n);
    };
    apply(outLeft, sourceLeft, mLfoLeft, -1.0f);
    if (outRight != nullptr)
        apply(outRight, sourceRight, mLfoRight, 1.0f);

    // 9. The low band back in mono, unpanned.
    if (mLoMono)
        for (unsigned i = 0; i < n; ++i)
        {
            const float low = 0.5f * (mBands[0][i] + mBands[1][i]);
            outLeft[i] += low;
            if (outRight != nullptr)
                outRight[i] += low;
        }
    return true;
}

} // namespace Quorvel::dsp
