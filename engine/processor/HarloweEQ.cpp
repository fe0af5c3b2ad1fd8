#include "engine/processor/HarloweEQ.h"
#include "engine/dsp/BlockSilence.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Quorvel::dsp {

namespace {

// The "Bass" taper, shared by every instance. The knob's law reads eleven values
// 0.12 .. 0.999 with the last one only as the upper neighbour of the tenth, so the knob spans
// 0.12 .. 0.89; TablePotardMapping ends on its last point, hence the ten points it is given.
const MappingTools::AnyPotardMapping& BassMapping()
{
    static const MappingTools::TablePotardMapping table(
        std::vector<float>{0.12f, 0.175f, 0.185f, 0.21f, 0.28f, 0.38f, 0.44f, 0.55f, 0.78f, 0.89f});
    static const MappingTools::AnyPotardMapping holder(table);
    return holder;
}

std::vector<ModuleParam> MakeParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithGivenMapping("Bass", BassMapping(), false));
    p.push_back(ModuleParam::WithMapping("Middle", 1, false, 0.0f, 0.99f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Treble", 1, false, 0.01f, 0.99f, 1.0f, 0.5f));
    return p;
}

} // namespace

HarloweEQ::HarloweEQ(std::string name) : UnitModule(std::move(name), 1, 1, MakeParameters())
{
    for (SmootherInterpLPF& s : mSmoothers)
    {
        s.mTime = 0.005;
        s.mEpsilon = 1e-12;
        s.mRampLength = 1;
    }
}

void HarloweEQ::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mMaxBlockSize = maxBlockSize;
    const std::size_t n = (static_cast<std::size_t>(maxBlockSize) + 3) & ~std::size_t(3);
    const bool shrinks = 3 * n < mControls.size();
    mControls.resize(3 * n);
    if (shrinks)
        mControls.shrink_to_fit();
    mBass = mControls.data();
    mMiddle = mBass + n;
    mTreble = mMiddle + n;
    for (SmootherInterpLPF& s : mSmoothers)
    {
        s.mSampleRate = sampleRate;
        s.mRampLength = maxBlockSize;
        s.UpdateCoefficients();
    }
    for (Section* s : {&mLowShelf, &mHighShelf})
    {
        s->scale = 6.2831855f / sampleRate;
        s->scaleDouble = 6.283185307179586 / sampleRate;
    }
    mDesignedBass = std::numeric_limits<float>::quiet_NaN(); // the shelves' rate changed
}

void HarloweEQ::Reset(bool hard)
{
    (void)hard;
    for (unsigned k = 0; k < NumParams; ++k)
        mSmoothers[k].JumpTo(GetParameterValue(k));
    for (Section* s : {&mLowShelf, &mHighShelf})
        s->z1 = s->z2 = 0.0f;
}

bool HarloweEQ::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    for (unsigned k = 0; k < NumParams; ++k)
        if (IsParamChanged(k))
            mSmoothers[k].SetTarget(GetParameterValue(k)); // a repeated value keeps the ramp
    return true;
}

// The knob laws and both shelves' coefficients for one setting of the three controls.
void HarloweEQ::Design(float b, float m, float t)
{
    mDesignedBass = b;
    mDesignedMiddle = m;
    mDesignedTreble = t;

    // Knob tapers.
    const float tb = mKBass * (std::exp(-3.09734106f * b) - 1.0f);
    const float tm = mKMiddle * (std::exp(2.51101279f * m) - 1.0f) + 0.01f;
    const float tt = mKTreble * (std::exp(-2.93267417f * t) - 1.0f);

    // Low shelf (Audio EQ Cookbook, 2 sqrt(A) alpha replaced by the bandwidth term p).
    {
        const float u = std::clamp(tb + 0.5f * (tb - 1.0f - tm), 0.001f, 0.999f);
        const float w = mLowShelf.scale / (-0.0145346252f * u * u + 0.0220594313f * u + 0.000830120407f);
        // 1.41181946 = log2 of 10^(8.5/20).
        const float a = std::exp2((15.4736547f * u + 0.0145316115f) / (3.64844298f * u + 1.0f - 1.22970223f * u * u) -
                                  1.41181946f);
        const float p = 2.0f * std::sqrt(a) * std::sin(w) / ((2.0f - 2.0f * b) * mCLow + 0.464f);
        const float c = std::cos(w);
        const float inv = 1.0f / ((a + 1.0f) + (a - 1.0f) * c + p);
        mLowShelf.b0 = a * ((a + 1.0f) - (a - 1.0f) * c + p) * inv;
        mLowShelf.b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * c) * inv;
        mLowShelf.b2 = a * ((a + 1.0f) - (a - 1.0f) * c - p) * inv;
        mLowShelf.a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * c) * inv;
        mLowShelf.a2 = ((a + 1.0f) + (a - 1.0f) * c - p) * inv;
    }
    // High shelf.
    {
        const float v = std::clamp(tt + 0.2f * (tt - 1.0f - tm), 0.01f, 0.99f);
        const float w = mHighShelf.scale / (-0.000280713721f * v * v + 0.000730326807f * v + 0.00029392264f);
        // 0.996578455 = log2 of 10^(6/20).
        const float a = std::exp2((7.94266987f * v + 0.334668159f) / (2.10525846f * v + 1.0f - 0.288458735f * v * v) -
                                  0.996578455f);
        const float p = 2.0f * std::sqrt(a) * std::sin(w) / (2.0f * mCHigh * t + 0.822f);
        const float c = std::cos(w);
        const float inv = 1.0f / ((a + 1.0f) - (a - 1.0f) * c + p);
        mHighShelf.b0 = a * ((a + 1.0f) + (a - 1.0f) * c + p) * inv;
        mHighShelf.b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) * inv;
        mHighShelf.b2 = a * ((a + 1.0f) + (a - 1.0f) * c - p) * inv;
        mHighShelf.a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) * inv;
        mHighShelf.a2 = ((a + 1.0f) - (a - 1.0f) * c - p) * inv;
    }

    // 0.446683586 = 10^(-7/20).
    mLevel = 0.446683586f * tm *
             (std::max(7.0f / (b + 0.5f), 1.0f) + (std::exp(1.3862f * tm) + 1.0f) * mCOut / (4.0f * tm + 1.0f));
}

bool HarloweEQ::Process(const ModuleProcessContext& context)
{
    mSmoothers[kBass].ProcessBlock(mBass, mMaxBlockSize);
    mSmoothers[kMiddle].ProcessBlock(mMiddle, mMaxBlockSize);
    mSmoothers[kTreble].ProcessBlock(mTreble, mMaxBlockSize);
    if (context.mInputCount < 1 || context.mOutputCount < 1 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;

    const float* in = context.mInputs[0];
    float* out = context.mOutputs[0];
    const unsigned frames = std::min(context.mFrameCount, mMaxBlockSize);

    // Silent input into shelves at rest: the output is silence, whatever the knobs do meanwhile
    // (the next sound designs from the knobs it meets).
    const bool atRest = mLowShelf.z1 == 0.0f && mLowShelf.z2 == 0.0f && mHighShelf.z1 == 0.0f && mHighShelf.z2 == 0.0f;
    if (atRest && IsAllZero(in, frames))
    {
        std::fill(out, out + frames, 0.0f);
        return true;
    }

    for (unsigned i = 0; i < frames; ++i)
    {
        // The knob laws are costly (exponentials, sines): evaluated only when a control moved.
        // Unchanged controls give the same coefficients, so this changes no output bit.
        const float b = mBass[i];
        const float m = mMiddle[i];
        const float t = mTreble[i];
        if (b != mDesignedBass || m != mDesignedMiddle || t != mDesignedTreble)
            Design(b, m, t);
        const float y = mHighShelf.Tick(mLowShelf.Tick(in[i]));
        out[i] = mLevel * y;
    }
    return true;
}

} // namespace Quorvel::dsp
