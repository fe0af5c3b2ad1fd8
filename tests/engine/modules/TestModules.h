#pragma once

#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/UnitModule.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::engine::test {

// Lifecycle calls of every probe, in order ("Init Chorus", "Terminate Flanger", ...), when a
// test points this at a journal.
inline std::vector<std::string>* gJournal = nullptr;

inline void Note(const char* what, const std::string& name)
{
    if (gJournal != nullptr)
        gJournal->push_back(std::string(what) + " " + name);
}

// Construction arguments of a probe.
struct ProbeSpec
{
    std::string mName;
    uint32_t mInputs = 2;
    uint32_t mOutputs = 2;
    float mGain = 1.0f;
};

// What a probe was handed and how it was driven.
struct ProbeRecord
{
    virtual ~ProbeRecord() = default;
    unsigned mInitBlockSize = 0;
    float mInitRate = 0.0f;
    int mResets = 0;
    int mHardResets = 0;
    int mUpdates = 0;
    int mProcesses = 0;
    float mAppliedP0 = -1.0f;
    bool mRefuse = false;
    float mGain = 1.0f;
    uint32_t mSeenInputCount = 0;
    uint32_t mSeenOutputCount = 0;
    std::array<float, 16> mSeenInputs{}; // first sample of each input
    std::array<float*, 4> mSeenOutputs{};
};

// A unit module with Count plain parameters "P0", "P1", ... that writes gain × input to each of
// its first two outputs (for the outputs it is given), and records what it was handed and how
// it was driven.
template <unsigned Count>
class Probe : public dsp::UnitModule, public ProbeRecord
{
public:
    static constexpr unsigned NumParams = Count;

    Probe(ProbeSpec spec) // NOLINT: members are built from one argument
        : dsp::UnitModule(spec.mName, spec.mInputs, spec.mOutputs, Names())
    {
        mGain = spec.mGain;
    }
    Probe(const char* name) : Probe(ProbeSpec{name}) {}            // NOLINT
    Probe(std::string name) : Probe(ProbeSpec{std::move(name)}) {} // NOLINT
    ~Probe() override { Note("Destroy", GetName()); }

    void Init(unsigned maxBlockSize, float sampleRate) override
    {
        Note("Init", GetName());
        mInitBlockSize = maxBlockSize;
        mInitRate = sampleRate;
        dsp::UnitModule::Init(maxBlockSize, sampleRate);
    }
    void Terminate() override { Note("Terminate", GetName()); }
    void SetSampleRate(unsigned, float) override {}
    void Reset(bool hard) override
    {
        ++mResets;
        mHardResets += hard ? 1 : 0;
    }
    bool UpdateParameters(const dsp::ModuleProcessContext&) override
    {
        ++mUpdates;
        if (Count > 0 && IsParamChanged(0))
            mAppliedP0 = GetParameterValue(0);
        return !mRefuse;
    }
    bool Process(const dsp::ModuleProcessContext& context) override
    {
        ++mProcesses;
        mSeenInputCount = context.mInputCount;
        mSeenOutputCount = context.mOutputCount;
        for (unsigned i = 0; i < mSeenInputs.size(); ++i)
            mSeenInputs[i] = i < context.mInputCount && context.mInputs[i] != nullptr ? context.mInputs[i][0] : -1.0f;
        for (unsigned i = 0; i < mSeenOutputs.size(); ++i)
            mSeenOutputs[i] = i < context.mOutputCount ? context.mOutputs[i] : nullptr;
        for (unsigned c = 0; c < 2 && c < context.mInputCount && c < context.mOutputCount; ++c)
        {
            float* out = context.mOutputs[c];
            const float* in = context.mInputs[c];
            if (out == nullptr || in == nullptr)
                continue;
            for (unsigned i = 0; i < context.mFrameCount; ++i)
                out[i] = mGain * in[i];
        }
        return true;
    }

private:
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (unsigned i = 0; i < Count; ++i)
            names.push_back("P" + std::to_string(i));
        return names;
    }
};

// A class built on a container that adds `Added` records (named by the caller) and runs its
// members one after the other on the same buffers.
template <unsigned Added, class... Members>
class Composite : public dsp::ModuleContainer<Members...>
{
    using Base = dsp::ModuleContainer<Members...>;

public:
    static constexpr unsigned NumParams = Base::kMemberParamCount + Added;

    template <class... MemberArgTypes>
    Composite(std::string name, uint32_t inputs, uint32_t outputs, const std::vector<std::string>& additional,
              MemberArgTypes&&... memberArgs)
        : Base(std::move(name), inputs, outputs, Records(additional), std::forward<MemberArgTypes>(memberArgs)...)
    {
    }
    ~Composite() override { Note("Destroy", this->GetName()); }

    void Init(unsigned maxBlockSize, float sampleRate) override
    {
        Note("Init", this->GetName());
        Base::Init(maxBlockSize, sampleRate);
    }
    void AfterTerminate() override { Note("AfterTerminate", this->GetName()); }
    std::pair<unsigned, float> MemberProcessSettings(unsigned maxBlockSize, float sampleRate) override
    {
        return {maxBlockSize * mMemberBlockFactor, sampleRate * static_cast<float>(mMemberBlockFactor)};
    }
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        mOwnBlockSize = maxBlockSize;
        mOwnRate = sampleRate;
    }
    void Reset(bool) override { ++mResets; }
    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }
    bool Process(const dsp::ModuleProcessContext& context) override
    {
        std::apply([&](auto&... m) { (dsp::RunModuleBlock(m, context), ...); }, MembersTuple());
        return true;
    }

    using Base::AddAdditionalParameter;
    using Base::AddForwardTarget;
    using Base::GetAdditionalParam;
    using Base::IsAdditionalParamChanged;
    using Base::IsAnyAdditionalParamChanged;

    unsigned mMemberBlockFactor = 1;
    unsigned mOwnBlockSize = 0;
    float mOwnRate = 0.0f;
    int mResets = 0;

private:
    static std::vector<dsp::ModuleParam> Records(const std::vector<std::string>& names)
    {
        std::vector<dsp::ModuleParam> records;
        for (const auto& n : names)
            records.emplace_back(n);
        return records;
    }
    auto MembersTuple()
    {
        return [this]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tie(this->template Member<I>()...);
        }(std::index_sequence_for<Members...>{});
    }
};

// The full name of parameter `index`, as the processor asks for it.
inline std::string NameOf(dsp::Module& module, unsigned index)
{
    char text[256];
    dsp::ParamNameBuffer buffer(text, sizeof text);
    module.GetParameterName(index, buffer);
    return std::string(buffer.View());
}

} // namespace Quorvel::engine::test
