#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherSRL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::engine {

// A slot that holds every alternative module for its whole life and lets "ModuleType" choose the
// one that processes. Around the choice: a bypass that copies the dry input or outputs silence
// ("CopyOnBypass"), optionally cross-faded over 50 ms ("CrossfadeOnBypass"), and an optional
// 25 ms fade-out / fade-in when the alternative changes ("FadeOnModuleChange").
//
// All alternatives keep their parameters in the flat index space (alternatives first, in order,
// then the five control parameters, then the derived class's extra ones), so an effect that is
// not selected keeps its settings. Only the current alternative runs.
//
// Inputs: the first N go to every alternative (an alternative with fewer inputs gets only its
// first ones); after them, in alternative order, each alternative with more than N inputs owns
// its further ones. The C audio channels (0 and 1) are the ones bypassed and faded.
//
// A block in which the current alternative does not run (no such alternative, or it refused the
// block) gives what the bypass gives, the dry input or silence by "CopyOnBypass", rather than
// whatever the output buffers held before.
template <unsigned N, unsigned C, class... Alternatives>
class ModuleVariant : public dsp::ModuleContainer<Alternatives...>
{
    using Base = dsp::ModuleContainer<Alternatives...>;

public:
    static constexpr std::size_t kAlternativeCount = sizeof...(Alternatives);
    static_assert(kAlternativeCount > 0, "a variant needs at least one alternative");
    // Additional indices of the control parameters.
    enum Control : unsigned
    {
        kModuleType = 0,
        kBypass,
        kCopyOnBypass,
        kCrossfadeOnBypass,
        kFadeOnModuleChange,
        kControlCount
    };
    // Flat index of the first control parameter.
    static constexpr unsigned kFirstControl = Base::kMemberParamCount;
    // A derived class that appends parameters declares its own NumParams.
    static constexpr unsigned NumParams = Base::kMemberParamCount + kControlCount;
    static constexpr uint64_t kNoAlternative = kAlternativeCount;

    // `extraParameters` follow the control parameters; one construction argument per
    // alternative (its module name, usually).
    template <class... AlternativeArgs>
    ModuleVariant(std::string name, std::vector<dsp::ModuleParam> extraParameters,
                  AlternativeArgs&&... alternativeArgs)
        : Base(std::move(name), 0, C, ControlParameters(std::move(extraParameters)),
               std::forward<AlternativeArgs>(alternativeArgs)...)
    {
        uint32_t next = N;
        uint32_t widest = 0;
        for (std::size_t k = 0; k < kAlternativeCount; ++k)
        {
            uint32_t inputs = 0;
            this->VisitMember(k, [&](dsp::Module& m) { inputs = m.GetInputCount(); });
            mAlternativeInputs[k] = inputs;
            mOwnInputStart[k] = next;
            if (inputs > N)
                next += inputs - N;
            widest = std::max(widest, inputs);
        }
        this->SetChannelCounts(next, C);
        mInputList.assign(widest, nullptr);
        mBypassGain.mTime = 0.05f;
        mBypassGain.mRange = 1.0f;
        mBypassGain.mSamplesPerTick = 1;
        mChangeGain.mTime = 0.025f;
        mChangeGain.mRange = 1.0f;
        mChangeGain.mSamplesPerTick = 1;
    }

    // The variant resets only the alternative that is to run.
    void ResetModule(bool hard) override
    {
        ResetAlternative(ResolveAlternative(), hard);
        Reset(hard);
        this->SetFirstBlock(true);
        if (hard)
            this->SetParamsChanged(true);
    }

    void AfterTerminate() override {}

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        for (dsp::SmootherSRL* gain : {&mBypassGain, &mChangeGain})
        {
            gain->mSampleRate = sampleRate;
            gain->mSamplesPerTick = 1;
            gain->UpdateCoefficients();
        }
        mBypassGain.JumpTo(0.0f);
        mChangeGain.JumpTo(1.0f);
        mCurrent = RequestedAlternative();
        mMaxBlockFrames = maxBlockSize;
        const std::size_t rounded = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
        mScratch.resize(2 * rounded);
        mScratch.shrink_to_fit();
        mBypassRamp = mScratch.data();
        mChangeRamp = mScratch.data() + rounded;
    }

    void Reset(bool) override
    {
        mBypassGain.JumpTo(IsOn(kCrossfadeOnBypass) && !IsOn(kBypass) ? 1.0f : 0.0f);
        mChangeGain.JumpTo(1.0f);
        mCurrent = RequestedAlternative();
    }

    bool UpdateParameters(const dsp::ModuleProcessContext&) override
    {
        if (Changed(kFadeOnModuleChange) && !IsOn(kFadeOnModuleChange))
        {
            mChangeGain.JumpTo(1.0f);
            mCurrent = RequestedAlternative();
        }
        const bool typeChanged = Changed(kModuleType);
        if (typeChanged || (Changed(kBypass) && !IsOn(kBypass)))
        {
            const uint64_t previous = mCurrent;
            const uint64_t requested = RequestedAlternative();
            if (typeChanged && requested != previous)
            {
                if (IsOn(kFadeOnModuleChange))
                    mChangeGain.SetTarget(0.0f);
                else
                {
                    mCurrent = requested;
                    mChangeGain.SetTarget(1.0f);
                }
            }
            // The requested alternative starts from a cleared state, unless the variant was
            // reset since its last block and nothing was switched.
            if (!this->IsFirstBlock() || requested != previous)
                ResetAlternative(requested, false);
        }
        if (IsOn(kCrossfadeOnBypass) && Changed(kBypass))
            mBypassGain.SetTarget(IsOn(kBypass) ? 0.0f : 1.0f);
        else if (Changed(kCrossfadeOnBypass) && !IsOn(kCrossfadeOnBypass))
            mBypassGain.JumpTo(0.0f);
        return true;
    }

    bool Process(const dsp::ModuleProcessContext& context) override
    {
        if (context.mInputCount < this->GetInputCount())
            return false;
        const unsigned frames = context.mFrameCount;
        if (frames > mMaxBlockFrames)
        {
            // Beyond what SetSampleRate prepared the ramps for.
            WriteFallback(context);
            return false;
        }
        const bool moving = mBypassGain.mCurrent != mBypassGain.mTarget;
        if (!moving && !IsOn(kBypass))
            return RunAlternative(ResolveAlternative(), context);
        // A moving bypass gain blends the processed block, so the alternative runs first. (The
        // gain only moves with "CrossfadeOnBypass" on: switching it off jumps the gain to 0.)
        if (moving)
            RunAlternative(ResolveAlternative(), context);

        const bool copy = IsOn(kCopyOnBypass);
        if (moving)
        {
            mBypassGain.ProcessBlock(mBypassRamp, frames);
            ForAudioChannels(context, [&](const float* in, float* out) {
                for (unsigned i = 0; i < frames; ++i)
                    out[i] = copy ? in[i] + (out[i] - in[i]) * mBypassRamp[i] : out[i] * mBypassRamp[i];
            });
            return true;
        }
        // Steady and bypassed: the alternative did not run this block, so its output buffers
        // hold nothing of this block; only g = 0 can be reached here, and any other steady
        // value is treated as fully bypassed rather than blending stale samples.
        WriteFallback(context);
        return true;
    }

    // Which alternative runs now; resolves a pending switch when fades are off.
    uint64_t ResolveAlternative()
    {
        const uint64_t requested = RequestedAlternative();
        if (requested == mCurrent)
            return requested;
        if (IsOn(kFadeOnModuleChange))
            return mCurrent;
        mCurrent = requested;
        return requested;
    }

    uint64_t GetCurrentAlternative() const { return mCurrent; }
    float GetBypassGain() const { return mBypassGain.mCurrent; }
    float GetModuleChangeGain() const { return mChangeGain.mCurrent; }
    // The variant input channel that alternative k receives as its input i.
    uint32_t AlternativeInputChannel(std::size_t k, uint32_t i) const
    {
        return i < N ? i : mOwnInputStart[k] + (i - N);
    }
    uint32_t GetAlternativeInputCount(std::size_t k) const { return mAlternativeInputs[k]; }

protected:
    void ResetAlternative(uint64_t k, bool hard)
    {
        if (k < kAlternativeCount)
            this->VisitMember(static_cast<std::size_t>(k), [&](dsp::Module& m) { m.ResetModule(hard); });
    }

    bool IsOn(Control control) { return ControlValue(control) > 0.5f; }
    float ControlValue(Control control) { return this->GetAdditionalParam(control).GetPlainValue(); }
    bool Changed(Control control) const { return this->IsAdditionalParamChanged(control); }

private:
    static std::vector<dsp::ModuleParam> ControlParameters(std::vector<dsp::ModuleParam> extra)
    {
        std::vector<dsp::ModuleParam> records;
        records.reserve(kControlCount + extra.size());
        records.push_back(dsp::ModuleParam::Stepped("ModuleType", static_cast<unsigned>(kAlternativeCount), 0.0f, 1.0f));
        records.push_back(dsp::ModuleParam::Stepped("Bypass", 2, 0.0f, 1.0f));
        records.push_back(dsp::ModuleParam::Stepped("CopyOnBypass", 2, 0.0f, 1.0f));
        records.push_back(dsp::ModuleParam::Stepped("CrossfadeOnBypass", 2, 0.0f, 1.0f));
        records.push_back(dsp::ModuleParam::Stepped("FadeOnModuleChange", 2, 0.0f, 1.0f));
        for (auto& record : extra)
            records.push_back(std::move(record));
        return records;
    }

    // A plain value that names no alternative (negative, too large, not a number) gives
    // kNoAlternative.
    uint64_t RequestedAlternative()
    {
        const float v = ControlValue(kModuleType);
        if (!(v >= 0.0f) || v >= static_cast<float>(kAlternativeCount))
            return kNoAlternative;
        return static_cast<uint64_t>(v);
    }

    template <class F>
    static void ForAudioChannels(const dsp::ModuleProcessContext& context, F&& f)
    {
        for (unsigned c = 0; c < C && c < context.mInputCount && c < context.mOutputCount; ++c)
        {
            const float* in = context.mInputs[c];
            float* out = context.mOutputs[c];
            if (in != nullptr && out != nullptr)
                f(in, out);
        }
    }

    // What a bypassed variant outputs: the input channels, or silence.
    void WriteFallback(const dsp::ModuleProcessContext& context)
    {
        const unsigned frames = context.mFrameCount;
        if (IsOn(kCopyOnBypass))
        {
            ForAudioChannels(context, [&](const float* in, float* out) {
                if (in != out)
                    std::copy(in, in + frames, out);
            });
        }
        else
        {
            ForAudioChannels(context, [&](const float*, float* out) { std::fill(out, out + frames, 0.0f); });
        }
    }

    bool RunAlternative(uint64_t k, const dsp::ModuleProcessContext& context)
    {
        bool result = false;
        bool ran = false;
        if (k < kAlternativeCount)
        {
            const uint32_t inputs = mAlternativeInputs[k];
            for (uint32_t i = 0; i < inputs; ++i)
                mInputList[i] = context.mInputs[AlternativeInputChannel(k, i)];
            dsp::ModuleProcessContext sub = context;
            sub.mInputs = mInputList.data();
            sub.mInputCount = inputs;
            this->VisitMember(static_cast<std::size_t>(k), [&](dsp::Module& m) {
                if (m.UpdateParameters(sub) && sub.mInputCount <= m.GetInputCount() &&
                    sub.mOutputCount <= m.GetOutputCount())
                {
                    result = m.Process(sub);
                    m.SetFirstBlock(false);
                    m.SetParamsChanged(false);
                    ran = true;
                }
            });
        }
        if (!ran)
            WriteFallback(context);

        if (IsOn(kFadeOnModuleChange) && mChangeGain.mCurrent != mChangeGain.mTarget)
        {
            const unsigned frames = context.mFrameCount;
            mChangeGain.ProcessBlock(mChangeRamp, frames);
            ForAudioChannels(context, [&](const float*, float* out) {
                for (unsigned i = 0; i < frames; ++i)
                    out[i] *= mChangeRamp[i];
            });
            if (mChangeGain.mCurrent == 0.0f && mChangeGain.mTarget == 0.0f)
            {
                // The fade-out has ended: the next block runs the requested one, fading in.
                mCurrent = RequestedAlternative();
                mChangeGain.SetTarget(1.0f);
            }
        }
        return result;
    }

    dsp::SmootherSRL mBypassGain;
    dsp::SmootherSRL mChangeGain;
    unsigned mMaxBlockFrames = 0;
    float* mBypassRamp = nullptr;
    float* mChangeRamp = nullptr;
    simd::aligned_vector<float> mScratch;
    uint64_t mCurrent = 0;
    std::array<uint32_t, kAlternativeCount> mAlternativeInputs{};
    std::array<uint32_t, kAlternativeCount> mOwnInputStart{};
    std::vector<const float*> mInputList;
};

} // namespace Quorvel::engine
