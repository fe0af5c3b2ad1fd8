#pragma once

#include "basictools/CLog.h"
#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleParamSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Quorvel::dsp {

// Makes a fixed list of member modules, held by value, look like one module: the members'
// parameters come first in one flat index space (in declaration order, each member's NumParams
// wide), followed by the container's own additional parameters, which can forward their values
// to other parameters of the container. Init, ResetModule and Terminate reach every member;
// the class built on a container implements SetSampleRate, Reset, UpdateParameters and Process
// and runs its members itself (RunModuleBlock).
//
// Members are modules with a compile-time NumParams and a SetParameterValue operation.
template <class... Members>
class ModuleContainer : public Module
{
public:
    static constexpr unsigned kMemberParamCount = (0u + ... + Members::NumParams);

    // Each member is constructed from one argument (usually its module name).
    template <class... MemberArgs>
    ModuleContainer(std::string name, uint32_t inputCount, uint32_t outputCount,
                    std::vector<ModuleParam> additionalParameters, MemberArgs&&... memberArgs)
        : Module(std::move(name), inputCount, outputCount), mMembers(std::forward<MemberArgs>(memberArgs)...),
          mParams(std::move(additionalParameters)), mChanged(mParams.Size(), 0)
    {
        static_assert(sizeof...(MemberArgs) == sizeof...(Members), "one construction argument per member");
    }

    void Init(unsigned maxBlockSize, float sampleRate) override
    {
        const auto [memberBlockSize, memberRate] = MemberProcessSettings(maxBlockSize, sampleRate);
        std::apply([&](auto&... m) { (m.Init(memberBlockSize, memberRate), ...); }, mMembers);
        Module::Init(maxBlockSize, sampleRate);
    }

    void Terminate() override
    {
        std::apply([](auto&... m) { (m.Terminate(), ...); }, mMembers);
        AfterTerminate();
    }

    void ResetModule(bool hard) override
    {
        std::apply([&](auto&... m) { (m.ResetModule(hard), ...); }, mMembers);
        Module::ResetModule(hard);
    }

    bool SetParameterNormalized(unsigned index, float value) override
    {
        if (ForMember(index, [&](auto& m, unsigned i) { m.SetParameterNormalized(i, value); }))
            return true;
        const unsigned k = index - kMemberParamCount;
        if (k >= mParams.Size())
            return true;
        ModuleParam& p = mParams.mRecords[k];
        MarkChanged(k, value != p.GetNormalizedValue());
        p.SetNormalizedValue(value);
        Forward(k, value);
        return true;
    }

    virtual bool SetParameterValue(unsigned index, float plainValue)
    {
        if (ForMember(index, [&](auto& m, unsigned i) { m.SetParameterValue(i, plainValue); }))
            return true;
        const unsigned k = index - kMemberParamCount;
        if (k >= mParams.Size())
            return true;
        ModuleParam& p = mParams.mRecords[k];
        MarkChanged(k, plainValue != p.PeekPlainValue());
        p.SetPlainValue(plainValue);
        Forward(k, p.GetNormalizedValue());
        return true;
    }

    float GetParameterNormalized(unsigned index) override
    {
        float value = 0.0f;
        if (ForMember(index, [&](auto& m, unsigned i) { value = m.GetParameterNormalized(i); }))
            return value;
        const unsigned k = index - kMemberParamCount;
        return k < mParams.Size() ? mParams.mRecords[k].GetNormalizedValue() : 0.0f;
    }

    void GetParameterName(unsigned index, ParamNameBuffer& name) override
    {
        const unsigned k = index - kMemberParamCount;
        if (index >= kMemberParamCount && k >= mParams.Size())
        {
            // Only the log line allocates; owners never ask beyond the count on the audio path.
            CLog::Instance()->Log("audio_engine", CLog::kError, "ModuleContainer::GetParameterName: paramId ", index,
                                  " out of bounds. ", "Accessing ", index - kMemberParamCount + 1,
                                  " additional parameters but only ", mParams.Size(),
                                  " ModuleParam are initialized");
            return;
        }
        if (!GetName().empty())
        {
            name.Append(GetName());
            name.Append("_");
        }
        if (ForMember(index, [&](auto& m, unsigned i) { m.GetParameterName(i, name); }))
            return;
        name.Append(mParams.mRecords[k].GetName());
    }

    void SetParamsChanged(bool changed) override
    {
        if (mAnyChanged || changed)
            std::fill(mChanged.begin(), mChanged.end(), changed ? 1 : 0);
        mAnyChanged = changed;
    }

    virtual void AfterTerminate() {}
    virtual std::pair<unsigned, float> MemberProcessSettings(unsigned maxBlockSize, float sampleRate)
    {
        return {maxBlockSize, sampleRate};
    }

    unsigned GetAdditionalParameterCount() const { return static_cast<unsigned>(mParams.Size()); }

protected:
    template <std::size_t I>
    auto& Member()
    {
        return std::get<I>(mMembers);
    }
    ModuleParam& GetAdditionalParam(unsigned k) { return mParams.mRecords[k]; }
    bool IsAdditionalParamChanged(unsigned k) const { return mChanged[k] != 0; }
    void AddForwardTarget(unsigned k, uint32_t flatIndex) { mParams.mTargets[k].push_back(flatIndex); }

private:
    static constexpr std::array<unsigned, sizeof...(Members) + 1> kOffsets = [] {
        std::array<unsigned, sizeof...(Members) + 1> offsets{};
        unsigned counts[] = {Members::NumParams..., 0u};
        for (std::size_t i = 0; i < sizeof...(Members); ++i)
            offsets[i + 1] = offsets[i] + counts[i];
        return offsets;
    }();

    // Calls f(member, member's own index) for a member index; false for an additional index.
    template <class F>
    bool ForMember(unsigned index, F&& f)
    {
        return ForMemberImpl(index, f, std::index_sequence_for<Members...>{});
    }
    template <class F, std::size_t... I>
    bool ForMemberImpl(unsigned index, F& f, std::index_sequence<I...>)
    {
        bool found = false;
        ((!found && index >= kOffsets[I] && index < kOffsets[I + 1]
              ? (f(std::get<I>(mMembers), index - kOffsets[I]), found = true)
              : false),
         ...);
        return found;
    }

    void MarkChanged(unsigned k, bool differs)
    {
        if (mChanged[k] != 0)
            mAnyChanged = true;
        else if (differs)
        {
            mChanged[k] = 1;
            mAnyChanged = true;
        }
    }

    // Forwarding happens whether or not the value changed, always as a normalized value.
    void Forward(unsigned k, float normalized)
    {
        for (uint32_t target : mParams.mTargets[k])
            SetParameterNormalized(target, normalized);
    }

    std::tuple<Members...> mMembers;
    ModuleParamSet mParams;
    std::vector<uint8_t> mChanged;
    bool mAnyChanged = false;
};

} // namespace Quorvel::dsp
