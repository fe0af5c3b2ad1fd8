#pragma once

// The discrete value counts of an instrument's parameters, read from a statically built
// instrument: the processor interface reports names and kinds but not how many values a stepped
// parameter has, so the description's item lists are checked against the modules themselves.

#include "engine/dsp/ModuleParam.h"
#include "engine/dsp/UnitModule.h"

#include <cstdint>
#include <map>
#include <type_traits>

namespace Quorvel::test {

// Opens the processor parameter list of an instrument class for reading.
template <class Instrument>
struct InstrumentWithOpenParameters : Instrument
{
    using Instrument::GetAdditionalParam;
};

struct EngineValueCounts
{
    // Flat id -> value count, for every stepped parameter that could be inspected.
    std::map<uint32_t, unsigned> mStepped;
    // Flat ids of the continuous parameters that could be inspected.
    std::map<uint32_t, bool> mContinuous;

    bool IsInspected(uint32_t id) const { return mStepped.count(id) || mContinuous.count(id); }
};

namespace detail {
inline void Record(EngineValueCounts& counts, uint32_t id, const dsp::ModuleParam& p)
{
    if (p.GetKind() == dsp::ModuleParam::kStepped)
        counts.mStepped[id] = static_cast<unsigned>(p.GetStepCount() + 0.5f);
    else
        counts.mContinuous[id] = true;
}
} // namespace detail

// Leaf modules (UnitModule) and the processor's own parameters are inspected; composite members
// only advance the flat ids.
template <class Instrument>
EngineValueCounts ReadEngineValueCounts(InstrumentWithOpenParameters<Instrument>& instrument, std::size_t memberCount)
{
    EngineValueCounts counts;
    uint32_t offset = 0;
    for (std::size_t position = 0; position < memberCount; ++position) {
        instrument.VisitMember(position, [&](auto& member) {
            using Member = std::remove_reference_t<decltype(member)>;
            if constexpr (std::is_base_of_v<dsp::UnitModule, Member>) {
                for (unsigned i = 0; i < member.GetParameterCount(); ++i)
                    detail::Record(counts, offset + i, member.GetParam(i));
                offset += member.GetParameterCount();
            } else if constexpr (requires { member.GetParameterCount(); }) {
                offset += member.GetParameterCount();
            }
        });
    }
    for (unsigned k = 0; k < instrument.GetAdditionalParameterCount(); ++k)
        detail::Record(counts, offset + k, instrument.GetAdditionalParam(k));
    return counts;
}

} // namespace Quorvel::test
