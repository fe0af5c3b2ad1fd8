#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Quorvel::engine {

// Puts module M in a container and blends its output (wet) with its input (dry) through the
// smoothed parameter "DryWet" (0 dry, 1 wet; 2 ms glide). One extra input channel, after M's
// own, moves "DryWet" when a signal is connected to it. C channels are blended: output O + c
// with input I + c.
//
// The dry signal is read after M has run, so inputs and outputs must be different buffers.
// A member that does not run (its UpdateParameters refused the block) yields the dry input:
// its output buffers would otherwise still hold whatever was in them.
template <class M, unsigned I, unsigned C, unsigned O>
class WithDryWet : public dsp::ModuleContainer<M>
{
    using Base = dsp::ModuleContainer<M>;

public:
    static constexpr unsigned NumParams = M::NumParams + 1;
    static constexpr unsigned kDryWet = M::NumParams;

    // The member carries the wrapper's name.
    explicit WithDryWet(std::string name) : WithDryWet(name, name) {}
    // The member built from its own construction argument (or dsp::MemberArgs(...)).
    template <class MemberArg>
    WithDryWet(std::string name, MemberArg&& memberArg)
        : Base(std::move(name), 0, 0, {dsp::ModuleParam("DryWet")}, std::forward<MemberArg>(memberArg))
    {
        const M& member = GetMember();
        this->SetChannelCounts(member.GetInputCount() + 1, member.GetOutputCount());
        mModulationChannel = member.GetInputCount();
        mMix.mTime = static_cast<double>(0.01f);
        mMix.mSamplesPerTick = 1;
        mMix.mEpsilon = 1e-12;
    }

    M& GetMember() { return this->template Member<0>(); }
    const M& GetMember() const { return this->template Member<0>(); }
    uint32_t GetModulationChannel() const { return mModulationChannel; }

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        const std::size_t rounded = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
        mMixBuffer.resize(rounded);
        mMixBuffer.shrink_to_fit();
        mMix.mSampleRate = sampleRate;
        mMix.mSamplesPerTick = 1;
        mMix.UpdateCoefficients();
    }

    void Reset(bool) override { mMix.JumpTo(this->GetAdditionalParam(0).GetPlainValue()); }

    // The member's parameters are applied when it runs, inside Process.
    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }

    bool Process(const dsp::ModuleProcessContext& context) override
    {
        M& member = GetMember();
        // The member sees its own channels only, never the modulation input; a caller that
        // brings fewer channels than the member declares is not read beyond its lists.
        dsp::ModuleProcessContext sub = context;
        sub.mInputCount = std::min(context.mInputCount, member.GetInputCount());
        sub.mOutputCount = std::min(context.mOutputCount, member.GetOutputCount());

        bool result = false;
        bool ran = false;
        if (member.UpdateParameters(sub) && sub.mInputCount <= member.GetInputCount() &&
            sub.mOutputCount <= member.GetOutputCount())
        {
            result = member.Process(sub);
            member.SetFirstBlock(false);
            member.SetParamsChanged(false);
            ran = true;
        }

        const float t = this->GetAdditionalParam(0).GetModulatedValue(context, mModulationChannel);
        if (static_cast<double>(t) != mMix.mTarget)
            mMix.SetTarget(t);

        const unsigned frames = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mMixBuffer.size()));
        WriteRamp(frames);

        for (unsigned c = 0; c < C; ++c)
        {
            if (I + c >= context.mInputCount || O + c >= context.mOutputCount)
                break;
            const float* in = context.mInputs[I + c];
            float* out = context.mOutputs[O + c];
            if (in == nullptr || out == nullptr)
                continue;
            if (!ran)
            {
                std::copy(in, in + context.mFrameCount, out);
                continue;
            }
            const float* mix = mMixBuffer.data();
            for (unsigned i = 0; i < frames; ++i)
                out[i] = in[i] + (out[i] - in[i]) * mix[i];
        }
        if (!ran)
            SilenceUnblendedOutputs(context, sub.mOutputCount);
        return result;
    }

    // The blend value reached at the end of the last block.
    double GetCurrentMix() const { return mMix.mCurrent; }

private:
    void WriteRamp(unsigned frames)
    {
        if (frames > 0)
            mMix.WriteRamp(mMixBuffer.data(), frames);
    }

    void SilenceUnblendedOutputs(const dsp::ModuleProcessContext& context, unsigned memberOutputs)
    {
        for (unsigned c = 0; c < memberOutputs && c < context.mOutputCount; ++c)
        {
            if (c >= O && c < O + C && I + (c - O) < context.mInputCount)
                continue;
            if (float* out = context.mOutputs[c])
                std::fill(out, out + context.mFrameCount, 0.0f);
        }
    }

    dsp::SmootherLPF mMix;
    uint32_t mModulationChannel = 0;
    simd::aligned_vector<float> mMixBuffer;
};

} // namespace Quorvel::engine
