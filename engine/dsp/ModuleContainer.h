#pragma once

#include "basictools/CLog.h"
#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleParamSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quorvel::dsp {

// A container member is either a module or a helper object without parameters (an attack/release
// smoother), which the container only clears (Reset()) on Init and ResetModule.
template <class M>
inline constexpr bool kIsModuleMember = std::is_base_of_v<Module, M>;

template <class M>
constexpr unsigned MemberParamCount()
{
    if constexpr (kIsModuleMember<M>)
        return M::NumParams;
    else
        return 0;
}

// Several construction arguments for one member: ModuleContainer(..., MemberArgs("Chorus", 3)).
// Modules cannot be copied or moved, so a member is always built in place from its arguments.
template <class... Args>
struct MemberArgsPack
{
    std::tuple<Args&&...> mArgs;
};
template <class... Args>
MemberArgsPack<Args...> MemberArgs(Args&&... args)
{
    return {std::forward_as_tuple(std::forward<Args>(args)...)};
}

namespace detail {

template <class M>
struct MemberSlot
{
    template <class Arg>
    explicit MemberSlot(Arg&& arg) : mValue(std::forward<Arg>(arg))
    {
    }
    template <class... Args>
    explicit MemberSlot(MemberArgsPack<Args...>&& pack) : mValue(std::make_from_tuple<M>(std::move(pack.mArgs)))
    {
    }
    MemberSlot(const MemberSlot&) = delete;
    MemberSlot& operator=(const MemberSlot&) = delete;

    M mValue;
};

} // namespace detail

// Makes a fixed list of member modules, held by value, look like one module: the members'
// parameters come first in one flat index space (in declaration order, each member's NumParams
// wide), followed by the container's own additional parameters, which can forward their values
// to other parameters of the container. Init, ResetModule and Terminate reach every member;
// the class built on a container implements SetSampleRate, Reset, UpdateParameters and Process
// and runs its members itself (RunModuleBlock).
//
// Members are modules with a compile-time NumParams, or parameterless helpers with a Reset()
// (see kIsModuleMember). A class built on a container declares its own NumParams: the members'
// total plus every additional record its construction creates. Enclosing containers resolve
// indices with that constant, so a wrong one shifts every index after it; the container checks
// its module members' constants against what they hold when it is constructed.
//
// Members are destroyed first member first, after the parameter set.
template <class... Members>
class ModuleContainer : public Module
{
public:
    static constexpr unsigned kMemberParamCount = (0u + ... + MemberParamCount<Members>());
    static constexpr std::size_t kMemberCount = sizeof...(Members);

    // One construction argument per member: its module name usually, or MemberArgs(...).
    template <class... MemberArgTypes>
    ModuleContainer(std::string name, uint32_t inputCount, uint32_t outputCount,
                    std::vector<ModuleParam> additionalParameters, MemberArgTypes&&... memberArgs)
        : Module(std::move(name), inputCount, outputCount), mMembers(std::forward<MemberArgTypes>(memberArgs)...),
          mParams(std::move(additionalParameters)), mChanged(mParams.Size(), 0)
    {
        static_assert(sizeof...(MemberArgTypes) == sizeof...(Members), "one construction argument per member");
        CheckMemberCounts();
    }

    void Init(unsigned maxBlockSize, float sampleRate) override
    {
        const auto [memberBlockSize, memberRate] = MemberProcessSettings(maxBlockSize, sampleRate);
        ForEachMember([&](auto& member) {
            if constexpr (kIsModuleMember<std::decay_t<decltype(member)>>)
                member.Init(memberBlockSize, memberRate);
            else
                member.Reset();
        });
        Module::Init(maxBlockSize, sampleRate);
    }

    // Depth first: a member built on a container terminates its own members and runs its
    // AfterTerminate before the next member is terminated.
    void Terminate() override
    {
        ForEachMember([](auto& member) {
            if constexpr (kIsModuleMember<std::decay_t<decltype(member)>>)
                member.Terminate();
        });
        AfterTerminate();
    }

    void ResetModule(bool hard) override
    {
        ForEachMember([&](auto& member) {
            if constexpr (kIsModuleMember<std::decay_t<decltype(member)>>)
                member.ResetModule(hard);
            else
                member.Reset();
        });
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

    // Run at the end of Terminate.
    virtual void AfterTerminate() {}
    // Run at the start of Init: the block size and rate the members are prepared with.
    virtual std::pair<unsigned, float> MemberProcessSettings(unsigned maxBlockSize, float sampleRate)
    {
        return {maxBlockSize, sampleRate};
    }

    unsigned GetAdditionalParameterCount() const { return static_cast<unsigned>(mParams.Size()); }
    // Members' parameters and additional ones: what the built class's NumParams must equal.
    unsigned GetParameterCount() const { return kMemberParamCount + GetAdditionalParameterCount(); }

    template <std::size_t I>
    auto& Member()
    {
        return std::get<I>(mMembers).mValue;
    }
    template <std::size_t I>
    const auto& Member() const
    {
        return std::get<I>(mMembers).mValue;
    }
    // Flat index of member I's first parameter.
    template <std::size_t I>
    static constexpr unsigned MemberOffset()
    {
        return kOffsets[I];
    }

    // Calls f(member) for the module member at run-time position `position`; false when there
    // is none (out of range, or a helper member).
    template <class F>
    bool VisitMember(std::size_t position, F&& f)
    {
        return VisitMemberImpl(position, f, std::index_sequence_for<Members...>{});
    }

protected:
    ModuleParam& GetAdditionalParam(unsigned k) { return mParams.mRecords[k]; }
    bool IsAdditionalParamChanged(unsigned k) const { return mChanged[k] != 0; }
    bool IsAnyAdditionalParamChanged() const { return mAnyChanged; }
    void AddForwardTarget(unsigned k, uint32_t flatIndex) { mParams.mTargets[k].push_back(flatIndex); }
    // Appends a record after the existing ones, without forwarding targets and with its flag
    // clear. Construction only: it allocates.
    void AddAdditionalParameter(ModuleParam record)
    {
        mParams.Append(std::move(record));
        mChanged.push_back(0);
    }

    // f(member) for every member, helpers included, in declaration order.
    template <class F>
    void ForEachMember(F&& f)
    {
        std::apply([&](auto&... slot) { (f(slot.mValue), ...); }, mMembers);
    }

private:
    static constexpr std::array<unsigned, sizeof...(Members) + 1> kOffsets = [] {
        std::array<unsigned, sizeof...(Members) + 1> offsets{};
        unsigned counts[] = {MemberParamCount<Members>()..., 0u};
        for (std::size_t i = 0; i < sizeof...(Members); ++i)
            offsets[i + 1] = offsets[i] + counts[i];
        return offsets;
    }();

    // Calls f(member, member's own index) for a member index; false for an additional index.
    // A chain of comparisons with constants: nothing is stored for the mapping.
    template <class F>
    bool ForMember(unsigned index, F&& f)
    {
        return ForMemberImpl(index, f, std::index_sequence_for<Members...>{});
    }
    template <class F, std::size_t... I>
    bool ForMemberImpl(unsigned index, F& f, std::index_sequence<I...>)
    {
        bool found = false;
        (TryMember<I>(index, f, found), ...);
        return found;
    }
    template <std::size_t I, class F>
    void TryMember(unsigned index, F& f, bool& found)
    {
        using M = std::tuple_element_t<I, std::tuple<Members...>>;
        if constexpr (kIsModuleMember<M>)
        {
            if (!found && index >= kOffsets[I] && index < kOffsets[I + 1])
            {
                f(Member<I>(), index - kOffsets[I]);
                found = true;
            }
        }
    }

    template <class F, std::size_t... I>
    bool VisitMemberImpl(std::size_t position, F& f, std::index_sequence<I...>)
    {
        bool found = false;
        (VisitOne<I>(position, f, found), ...);
        return found;
    }
    template <std::size_t I, class F>
    void VisitOne(std::size_t position, F& f, bool& found)
    {
        using M = std::tuple_element_t<I, std::tuple<Members...>>;
        if constexpr (kIsModuleMember<M>)
        {
            if (position == I)
            {
                f(Member<I>());
                found = true;
            }
        }
    }

    void CheckMemberCounts()
    {
        ForEachMember([&](auto& member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (kIsModuleMember<M> && requires { member.GetParameterCount(); })
            {
                if (member.GetParameterCount() != M::NumParams)
                    CLog::Instance()->Log("audio_engine", CLog::kError, "ModuleContainer ", GetName(), ": member ",
                                          member.GetName(), " declares ", M::NumParams, " parameters but holds ",
                                          member.GetParameterCount());
            }
        });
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

    std::tuple<detail::MemberSlot<Members>...> mMembers;
    ModuleParamSet mParams;
    std::vector<uint8_t> mChanged;
    bool mAnyChanged = false;
};

} // namespace Quorvel::dsp
