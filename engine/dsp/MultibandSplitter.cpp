#include "engine/dsp/MultibandSplitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {

std::vector<ModuleParam> SplitterParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithMapping("LowMidCrossover", 1, false, 30.0f, 3000.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("MidHighCrossover", 1, false, 300.0f, 15000.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("LowOnOff", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::Stepped("HighOnOff", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::Stepped("Stereo", 2, 0.0f, 1.0f));
    return p;
}

enum Section
{
    kLP1,
    kLP2,
    kHP1,
    kHP2,
    kLP3,
    kLP4,
    kHP3,
    kHP4,
};

} // namespace

MultibandSplitter::MultibandSplitter(std::string name) : UnitModule(std::move(name), 2, 6, SplitterParameters())
{
    SetParameterValue(kLowMidCrossover, 30.0f);
    SetParameterValue(kMidHighCrossover, 300.0f);
    SetParameterValue(kLowOnOff, 0.0f);
    SetParameterValue(kHighOnOff, 0.0f);
    SetParameterNormalized(kStereo, 1.0f);
    SetParamsChanged(true);
}

void MultibandSplitter::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    (void)maxBlockSize;
    mSampleRate = sampleRate;
}

void MultibandSplitter::Reset(bool hard)
{
    (void)hard;
    for (auto& s : mSections)
        s.Clear();
}

void MultibandSplitter::Design(float f, int first)
{
    // Bilinear transform, frequency pre-warped, of a Butterworth section (Q = 1/sqrt 2).
    const float w = 6.2831855f * f;
    const float K = w / std::tan(w / (2.0f * mSampleRate));
    const float K2 = K * K;
    const float w2 = w * w;
    const float damping = 8.885766f * f * K; // sqrt(2) * w * K
    const float A = 1.0f / (K2 + w2 + damping);
    const float a1 = 2.0f * A * (w2 - K2);
    const float a2 = A * (K2 + w2 - damping);
    for (int i = 0; i < 2; ++i)
    {
        Biquad& lp = mSections[first + i];
        lp.b0 = A * w2;
        lp.b1 = 2.0f * A * w2;
        lp.b2 = A * w2;
        lp.a1 = a1;
        lp.a2 = a2;
        Biquad& hp = mSections[first + 2 + i];
        hp.b0 = A * K2;
        hp.b1 = -2.0f * A * K2;
        hp.b2 = A * K2;
        hp.a1 = a1;
        hp.a2 = a2;
    }
}

bool MultibandSplitter::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    if (IsParamChanged(kStereo))
        mChannels = GetParameterValue(kStereo) > 0.5f ? 2 : 1;
    if (IsParamChanged(kLowOnOff))
    {
        mLowOn = GetParameterValue(kLowOnOff) > 0.5f;
        for (int s = kLP1; s <= kHP2; ++s)
            mSections[s].Clear();
    }
    if (IsParamChanged(kHighOnOff))
    {
        mHighOn = GetParameterValue(kHighOnOff) > 0.5f;
        for (int s = kLP3; s <= kHP4; ++s)
            mSections[s].Clear();
    }
    if (IsParamChanged(kLowMidCrossover))
        Design(GetParameterValue(kLowMidCrossover), kLP1);
    if (IsParamChanged(kMidHighCrossover))
        Design(GetParameterValue(kMidHighCrossover), kLP3);
    return true;
}

bool MultibandSplitter::Process(const ModuleProcessContext& context)
{
    const unsigned n = context.mFrameCount;
    if (context.mInputs == nullptr || context.mOutputs == nullptr)
        return true;
    for (int c = 0; c < mChannels; ++c)
    {
        const float* in = context.mInputs[c];
        float* low = context.mOutputs[c];
        float* mid = context.mOutputs[c + 2];
        float* high = context.mOutputs[c + 4];
        if (in == nullptr || low == nullptr || mid == nullptr || high == nullptr)
            continue;
        // The high band is taken from the input, so read it before the mid output may
        // overwrite an input buffer shared with it.
        for (unsigned i = 0; i < n; ++i)
        {
            const float x = in[i];
            float l = 0.0f;
            float m = x;
            float h = 0.0f;
            if (mLowOn)
            {
                l = mSections[kLP2].Run(mSections[kLP1].Run(x, c), c);
                m = mSections[kHP2].Run(mSections[kHP1].Run(x, c), c);
            }
            if (mHighOn)
            {
                h = mSections[kHP4].Run(mSections[kHP3].Run(x, c), c);
                m = mSections[kLP4].Run(mSections[kLP3].Run(m, c), c);
            }
            low[i] = l;
            mid[i] = m;
            high[i] = h;
        }
    }
    return true;
}

} // namespace Quorvel::dsp
