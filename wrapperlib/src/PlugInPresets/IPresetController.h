#pragma once

// What the preset wrapper, the asynchronous loader and the plug-in preset manager need of the
// plug-in controller: its slot tables (the current set, and the incoming set that an
// asynchronous load fills before the slots are exchanged), its parameter setter, the engine
// swap, the slots' fade and swap hand-shake with the audio thread, the engine cache's lock
// words, the timing sink and the message thread. The controller implements it; tests fake it.

#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"
#include "wrapperlib/src/QuorvelProcessor/SlotRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Quorvel::WrapperLib {

class PlugInsManager;

// The parameter sets of the slot tables: the incoming set is the one an asynchronous load fills.
enum ParamSet : int
{
    kCurrentParamSet = 0,
    kIncomingParamSet = 1,
};

class IPresetController
{
public:
    virtual ~IPresetController() = default;

    // ---- Slot tables and parameters -----------------------------------------------------------
    // The instrument hosted by a slot (0-2) in the chosen set; 0 = empty slot.
    virtual std::uint32_t GetSlotInstrumentId(std::uint32_t slot, int set) const = 0;
    // Sets a slot's instrument before a load (both sets).
    virtual void SetSlotInstrument(std::uint32_t slot, std::uint32_t instrumentId) = 0;
    // Makes sure the slot's parameters in the chosen set are those of the instrument.
    virtual void EnsureSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, int set) = 0;
    virtual const InstrumentParamDescProxy& GetDescriptorProxy() const = 0;
    // The parameter object of a controller-wide id in the chosen set; null when it does not exist.
    virtual BaseParameter* FindParameter(std::uint32_t id, int set) = 0;
    // The full update (listeners, host, engine); from another thread it is posted to the message
    // thread.
    virtual void SetParamValue(int source, std::uint32_t id, const ParamValue& value) = 0;
    // Parameter ids of the well-known parameters ("PresetLoading", "PresetMode", ...) of a slot.
    virtual std::optional<std::uint32_t> FindWellKnownParam(std::uint32_t slot, const std::string& name) const = 0;
    // The parameter-mapping manager's change flag (parameters saved only after macro edits).
    virtual bool GetMappingChangeFlag() const = 0;

    // ---- Flags ----------------------------------------------------------------------------------
    virtual bool IsRestoringHostState() const = 0;
    virtual bool IsApplyingPresetValues() const = 0;
    virtual void SetApplyingPresetValues(bool applying) = 0;
    virtual bool IsPresetLoading() const = 0;
    virtual void SetPresetLoading(bool loading) = 0;
    virtual bool IsEngineTransitionActive() const = 0;
    virtual bool IsProcessing() const = 0;
    virtual bool IsEngineReady() const = 0;

    // ---- Engine slots -------------------------------------------------------------------------
    // The slot manager and its engine cache (lock words); null before the engine exists.
    virtual PlugInsManager* GetPlugInsManager() = 0;
    // Number of engine slots of the slot manager (0: none).
    virtual std::uint32_t GetEngineSlotCount() const = 0;
    // The fade and swap record of an engine slot.
    virtual SlotRecord& GetSlotRecord(std::uint32_t slot) = 0;
    // Hands the processors still parked in the slots' swap records to the engine disposal.
    virtual void ReleaseParkedProcessors() = 0;
    // Engine change of a part slot, and of the main slot with its two part instruments; each
    // waits a bounded time for the audio thread to take the new engine.
    virtual void SwapSlotEngine(std::uint32_t slot, std::uint32_t instrumentId, bool asynchronous) = 0;
    virtual void SwapMainEngine(std::uint32_t instrumentId, std::uint32_t part1, std::uint32_t part2,
                                bool asynchronous) = 0;
    virtual void StopSwapTimer() = 0;

    // ---- After a load ---------------------------------------------------------------------------
    // Brings the slot's alternate record in line with its values (after asynchronous loads).
    virtual void AlignSecondSlotRecord(std::uint32_t slot) = 0;
    // Empties the mapping manager's load bookkeeping (pending list, update flag, table to -1).
    virtual void ResetMappingLoadState() = 0;
    virtual void SlotLoadHook(std::uint32_t slot, bool asynchronous) = 0;
    // Parameter locks re-apply their values (true when one changed), links re-send theirs,
    // the samples manager refreshes its sample parameters.
    virtual bool ReapplyLockedValues(std::uint32_t slot) = 0;
    virtual void ResendLinkedValues(std::uint32_t slot) = 0;
    virtual void RefreshSamples(std::uint32_t slot) = 0;
    virtual bool BindSlotParamsToEngines(std::uint32_t slot) = 0;
    virtual void UpdateMappingCurrentSlot(std::uint32_t slot) = 0;
    // Copies the "MultiCore" parameter into the engine's multi-core flag.
    virtual void ReadMultiCoreFlag() = 0;
    virtual void AfterLoadPass(std::uint32_t slot, int code) = 0;
    // The controller keyboard's preset-changed update; false when there is no keyboard manager.
    virtual bool NotifyHardwarePresetChanged() = 0;
    // Asks the host to restart the component with the flags; false without a component handler.
    virtual bool RestartComponent(std::int32_t flags) = 0;
    virtual void BeginPresetUndoStep(int kind) = 0;
    virtual void EndPresetUndoStep() = 0;
    // The controller's undo history, which groups the preset manager's own operations; none by
    // default.
    virtual JuceQuorvelLib::IUndoSystem* GetPresetUndoSystem() { return nullptr; }

    // ---- Threads and timing --------------------------------------------------------------------
    virtual ITimingSink* GetTimingSink() = 0;
    // False when no message thread exists (then posting runs the call at once).
    virtual bool HasMessageThread() const = 0;
    virtual bool IsMessageThread() const = 0;
    // Runs the call on the message thread later (never at once, even from the message thread).
    virtual void PostToMessageThread(std::function<void()> call) = 0;
};

} // namespace Quorvel::WrapperLib
