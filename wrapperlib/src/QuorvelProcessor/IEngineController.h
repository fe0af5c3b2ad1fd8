#pragma once

#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>

namespace Quorvel::WrapperLib {

// What engine hosting asks of the plug-in controller that owns it: the slots' instruments, the
// parameters' current values, and where the engines' values go. Implemented by the controller,
// borrowed by the process data manager and the mixer, never owned.
//
// Threads: IsEngineRunning, GetSlotInstrument, GetParamRawValue, IsParamInputLocked and
// ResetMidiTakeover are also called on the audio thread and must neither lock nor allocate;
// everything else is called on the message thread.
class IEngineController
{
public:
    // Where a value set through SetParamValue comes from.
    static constexpr int kSourceEngine = 3;
    // Kinds of GetReservedParamId / GetReservedInternalParamId.
    static constexpr int kReservedKeyboardNote = 0;
    static constexpr int kReservedMidiChannel = 5;

    virtual std::uint32_t GetSlotCount() const = 0;
    // The instrument registry id of the slot's instrument, 0 for an empty slot.
    virtual std::int32_t GetSlotInstrument(std::uint32_t slot) const = 0;
    virtual bool IsEngineRunning() const = 0;
    virtual float GetParamValue(std::uint32_t id) const = 0;
    // The stored value of a parameter, null for an id without parameter.
    virtual const ParamValue* GetParamRawValue(std::uint32_t id) const = 0;
    virtual void SetParamValue(int source, std::uint32_t id, const ParamValue& value) = 0;
    // Applies what the slot manager read back from the engines (after each drain).
    virtual void PullEngineOutputParams() = 0;
    // True while a reserved parameter locks the host's controller input.
    virtual bool IsParamInputLocked() const = 0;
    virtual std::optional<std::uint32_t> GetReservedParamId(int kind, std::uint32_t slot) const = 0;
    virtual std::optional<std::uint32_t> GetReservedInternalParamId(int kind, std::uint32_t slot) const = 0;
    // Forgets the take-over state of every learned controller (playback starts).
    virtual void ResetMidiTakeover() = 0;

protected:
    ~IEngineController() = default;
};

} // namespace Quorvel::WrapperLib
