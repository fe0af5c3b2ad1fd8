#pragma once

#include "wrapperlib/src/Params/VersionnedPresetConverter.h"
#include "wrapperlib/src/QuorvelProcessor/SlotDescription.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

// The controller's side of parameter binding: current host values and per-slot tables that the
// slot manager reads when it binds a slot to an engine instance. Implemented by the controller
// and borrowed by the slot manager, never owned. Every call comes from the message thread,
// except ReadsSecondReadBackList, which the mixer asks on the audio thread.
class IParametersModifier
{
public:
    static constexpr std::size_t kInternalParamTableSize = 69;
    static constexpr std::size_t kPresetLoadingEntry = 4;
    using InternalParamTable = std::array<std::int32_t, kInternalParamTableSize>;

    virtual ~IParametersModifier() = default;

    // The current float value of a controller parameter id; none for a data value or no parameter.
    virtual std::optional<float> GetCurrentFloatValue(std::uint32_t /*id*/, const SlotDescription& /*slot*/) const
    {
        return std::nullopt;
    }
    // The current data of a controller parameter id; none without a parameter.
    virtual std::optional<std::pair<const void*, std::uint32_t>> GetCurrentData(std::uint32_t /*id*/) const
    {
        return std::nullopt;
    }
    // Which of the two tables of internal parameter ids is current (1: the second).
    virtual int GetInternalParamTableSelector() const { return 0; }
    // The internal parameter ids of a slot (-1 where there is none); null when unknown.
    virtual const InternalParamTable* GetInternalParamIds(int /*table*/, std::uint32_t /*slot*/) const
    {
        return nullptr;
    }
    // Whether the mixer also reads back the slot's second list (engine-data option).
    virtual bool ReadsSecondReadBackList(std::uint32_t /*slot*/) const { return false; }
    // The (controller id, value) pairs the slot's polyphony limiter last applied.
    virtual std::vector<std::pair<std::uint32_t, float>> GetPolyphonyLimiterValues(std::uint32_t /*slot*/) const
    {
        return {};
    }

    // The reserved tables of the live group (0) and the staging group (1) of slots: which group
    // a lookup addresses now, one slot's rows exchanged between the groups after a staged load,
    // and whether an id is in use in its slot's reserved id groups (asked before a host change
    // goes to the parameter remapping).
    virtual int GetSlotGroup(std::uint32_t /*id*/) const { return 0; }
    virtual void SwapReservedParamTables(std::uint32_t /*slot*/, bool /*swap*/) {}
    virtual bool IsParamInReservedGroups(std::uint32_t /*id*/) const { return false; }
    // The process-wide converter of presets saved with older descriptions.
    VersionnedPresetConverter& GetPresetConverter() const { return VersionnedPresetConverter::GetDefault(); }
};

} // namespace Quorvel::WrapperLib
