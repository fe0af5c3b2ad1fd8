#include "engine/processor/HarloweOutputAmp.h"
#include "engine/dsp/BlockSilence.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {

std::vector<ModuleParam> MakeParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::Stepped("TremoloOnOff", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("TremoloDepth", 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Volume", 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    p[2].SetPlainValue(1.0f);
    return p;
}

// Smoothing time settings: 1 ms, 1 ms and 2 ms one-pole time constants.
constexpr double kTimes[3] = {0.005, 0.005, 0.01};

} // namespace

HarloweOutputAmp::HarloweOutputAmp(std::string name) : UnitModule(std::move(name), 3, 2, MakeParameters())
{
    for (unsigned k = 0; k < NumParams; ++k)
    {
        mSmoothers[k].mTime = kTimes[k];
        mSmoothers[k].mEpsilon = 1e-12;
        mSmoothers[k].mRampLength = 1;
    }
}

float HarloweOutputAmp::ShapeDepth(float depth)
{
    return 0.176f + 0.824f * (1.0f - std::exp(-1.11574852f * std::pow(depth, 1.81436133f)));
}

float HarloweOutputAmp::Target(unsigned index)
{
    const float value = GetParameterValue(index);
    return index == kTremoloDepth ? ShapeDepth(value) : value;
}

void HarloweOutputAmp::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mMaxBlockSize = maxBlockSize;
    for (SmootherInterpLPF& s : mSmoothers)
    {
        s.mSampleRate = sampleRate;
        s.mRampLength = maxBlockSize;
        s.UpdateCoefficients();
    }
    const std::size_t n = (static_cast<std::size_t>(maxBlockSize) + 3) & ~std::size_t(3);
    const bool shrinks = 3 * n < mControls.size();
    mControls.resize(3 * n);
    if (shrinks)
        mControls.shrink_to_fit();
    mOnOff = mControls.data();
    mDepth = mOnOff + n;
    mVolume = mDepth + n;
}

void HarloweOutputAmp::Reset(bool hard)
{
    (void)hard;
    for (unsigned k = 0; k < NumParams; ++k)
        mSmoothers[k].JumpTo(Target(k));
}

bool HarloweOutputAmp::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    for (unsigned k = 0; k < NumParams; ++k)
        if (IsParamChanged(k))
            mSmoothers[k].SetTarget(Target(k));
    return true;
}

float HarloweOutputAmp::Gain(unsigned i, float modulator) const
{
    const float d = mDepth[i];
    const float c = std::exp2(1.77660418f * modulator + 0.150501132f);
    // 1 + D with the tremolo off, 1 + D (c - 1) with it on; the switch fades through O.
    return Scaled(i, 1.0f + d + mOnOff[i] * ((c - 1.0f) * d - d));
}

float HarloweOutputAmp::GainWithoutTremolo(unsigned i) const
{
    // Gain() with O = 0: 1 + D + 0 x (...) is 1 + D to the bit.
    return Scaled(i, 1.0f + mDepth[i]);
}

float HarloweOutputAmp::Scaled(unsigned i, float g) const
{
    // The depth's loudness compensation and the volume.
    const float d = mDepth[i];
    const float h = (-0.502250195f * d + 1.4968729f) * d + 0.975367606f;
    return mVolume[i] * 1.26191473f * g / h;
}

bool HarloweOutputAmp::IsTremoloUnheard()
{
    // At rest at 0 and the record at 0: the next update sets no new target and the switch's
    // buffer is all zeros.
    const SmootherInterpLPF& onOff = mSmoothers[kTremoloOnOff];
    return GetParameterValue(kTremoloOnOff) == 0.0f && onOff.IsSettledAt(0.0);
}

bool HarloweOutputAmp::Process(const ModuleProcessContext& context)
{
    mSmoothers[kTremoloOnOff].ProcessBlock(mOnOff, mMaxBlockSize);
    mSmoothers[kTremoloDepth].ProcessBlock(mDepth, mMaxBlockSize);
    mSmoothers[kVolume].ProcessBlock(mVolume, mMaxBlockSize);
    if (context.mInputCount < 1 || context.mOutputCount < 2 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr ||
        context.mOutputs[1] == nullptr)
        return true;

    const unsigned frames = std::min(context.mFrameCount, mMaxBlockSize);
    const float* x = context.mInputs[0];
    // A missing modulator reads as 0 (the wave's centre).
    const float* left = context.mInputCount > 1 ? context.mInputs[1] : nullptr;
    const float* right = context.mInputCount > 2 ? context.mInputs[2] : nullptr;
    float* outLeft = context.mOutputs[0];
    float* outRight = context.mOutputs[1];
    // Silence in, silence out: the amplifier holds no state but its smoothers, which ran above,
    // and its tremolo is the modulators' (their phases run on whether it is heard or not).
    if (IsAllZero(x, frames))
    {
        std::fill(outLeft, outLeft + frames, 0.0f);
        std::fill(outRight, outRight + frames, 0.0f);
        return true;
    }
    // Both sides per frame, so that an output may share its buffer with the signal input. With
    // the switch at 0 all block long the modulators take no part (nor their exponentials).
    const bool tremoloOff = IsAllZero(mOnOff, frames);
    for (unsigned i = 0; i < frames; ++i)
    {
        const float in = x[i];
        if (tremoloOff)
        {
            const float g = GainWithoutTremolo(i);
            outLeft[i] = g * in;
            outRight[i] = g * in;
            continue;
        }
        outLeft[i] = Gain(i, left != nullptr ? left[i] : 0.0f) * in;
        outRight[i] = Gain(i, right != nullptr ? right[i] : 0.0f) * in;
    }

    // Cross-feed narrows the tremolo's stereo image; the right side mixes in the already
    // cross-fed left. Frames past the last multiple of 4 stay as they are.
    const unsigned crossed = frames & ~3u;
    for (unsigned i = 0; i < crossed; ++i)
    {
        const float l = 0.811635077f * outLeft[i] + 0.188364908f * outRight[i];
        outLeft[i] = l;
        outRight[i] = 0.811635077f * outRight[i] + 0.188364908f * l;
    }
    return true;
}

} // namespace Quorvel::dsp
