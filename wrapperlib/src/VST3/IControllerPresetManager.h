#pragma once

#include <cstdint>

namespace Quorvel::WrapperLib {

// What the controller core asks of the plug-in's preset manager. The controller holds none until
// the preset manager is attached; without one every answer is "no load running".
class IControllerPresetManager
{
public:
    virtual ~IControllerPresetManager() = default;

    // True between the begin and the end of a preset load.
    virtual bool IsPresetLoading() const = 0;
    // The request mode of the load that the calling thread runs: non-zero only on the
    // asynchronous loader's own thread (1 loads into the alternate parameter set).
    virtual std::int32_t GetLoaderModeOfCallingThread() const = 0;
    // A preset parameter of `slot` changed: the slot's current preset is modified.
    virtual void ParamChanged(std::uint32_t id, std::uint32_t slot, std::int32_t presetPartGroup) = 0;
};

// The engine slots' fade states as the message thread finishes an engine swap. Implemented by
// the processing side; the controller holds none before processing is set up.
class IEngineSlotFades
{
public:
    virtual ~IEngineSlotFades() = default;
    virtual std::uint32_t GetEngineSlotCount() const = 0;
    // 0 normal, 1 fade-out requested, 2 fading, 3 silent; advanced by the audio thread, so read
    // and reset atomically.
    virtual int LoadFadeState(std::uint32_t slot) const = 0;
    virtual int ExchangeFadeState(std::uint32_t slot, int state) = 0;
    // Takes the processor out of a silent slot.
    virtual void RemoveProcessorFromSlot(std::uint32_t slot) = 0;
};

} // namespace Quorvel::WrapperLib
