#pragma once

#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/SlotRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quorvel::WrapperLib {

class IEngineController;
class IParametersModifier;
class ITimingSink;

// Slot 0's engine-cache settings, which the slot's parameter actions own.
struct EngineCacheSettings
{
    std::unordered_map<std::int32_t, CacheQuota> mQuotas;
    std::uint32_t mMaxCount = 0;
    bool mEnabled = false;
    // 0 none, 1 "switch_at_first_note", 2 "play_both", 3 "auto".
    std::int32_t mTransitionKind = 0;
    bool mWaitForAsyncLoad = false;
};

// What the host-processing half needs of the plug-in controller that owns it. Implemented by the
// controller, borrowed, never owned.
//
// Threads: IsInitialized, IsApplyingPresetData, GetHostCategory, IsProductKindNine, GetSlotRecord
// and OnEngineSwapped are also called on the audio thread and must neither lock nor allocate;
// the rest is called on the host's set-up thread or the message thread.
class IProcessingController
{
public:
    // Where a parameter change comes from (SetParamValue).
    static constexpr int kSourceEditor = 2;
    static constexpr int kSourceEngine = 3;
    static constexpr int kSourceHost = 5;

    // Engine hosting's views of the controller.
    virtual IEngineController& GetEngineController() = 0;
    virtual IParametersModifier* GetParametersModifier() = 0;
    // Where engine creation's duration goes; null without a stand-alone host.
    virtual ITimingSink* GetTimingSink() = 0;

    // The wrapper kind or host name ("VST2 Wrapper", "Standalone Quorvel", "Quorvel AAX Wrapper"...).
    virtual std::string GetHostName() const = 0;
    // The host category derived from the detected host at initialisation.
    virtual std::uint32_t GetHostCategory() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsApplyingPresetData() const = 0;
    virtual bool IsLoadingPreset() const = 0;
    virtual bool IsProductKindNine() const { return false; }
    // The editor of the slot is on screen (display values are applied only then).
    virtual bool IsSlotEditorVisible(std::uint32_t slot) const = 0;

    // Slot records: group 0 is the live group, 1 the staging group of the asynchronous loader.
    virtual SlotRecord& GetSlotRecord(int group, std::uint32_t slot) = 0;

    // Reserved parameters by name ("MidiEvent", "MultiCore", "Panic"); none when the description
    // does not declare one.
    virtual std::optional<std::uint32_t> FindReservedParamId(std::string_view name, std::uint32_t slot) const = 0;
    // Reserved internal parameters by name ("CPU"); none when not declared.
    virtual std::optional<std::uint32_t> FindReservedInternalParamId(std::string_view name,
                                                                     std::uint32_t slot) const = 0;
    // Re-posted to the message thread by the controller when called on another thread.
    virtual void SetParamValue(int source, std::uint32_t id, const ParamValue& value) = 0;
    // The stored value of a parameter, null for an id without parameter.
    virtual const ParamValue* GetParamRawValue(std::uint32_t id) const = 0;

    // The unsupported-sample-rate notice: shown (true) or closed (false) on the message thread;
    // called on the set-up thread, so the controller posts it.
    virtual void PostSampleRateNotice(bool unsupported, float minRate, float maxRate) = 0;
    // Stand-alone host notifier: an integer message (kinds 17 and 18: the engine's rate range)
    // and a timing report; both do nothing without a notifier.
    virtual void NotifyHost(std::int32_t kind, std::int32_t value) = 0;
    virtual void NotifyHostTiming(const std::string& label, const std::string& unit, float value) = 0;

    // Slot 0's voice limit (voices, mode), when the slot has one; and its engine-cache settings.
    virtual void ApplyVoiceConfig(std::uint32_t voices, int mode) = 0;
    virtual std::optional<EngineCacheSettings> GetEngineCacheSettings() const = 0;

    // The message listener's 10 ms timer that calls ControllerProcessing::OnSwapReleaseTimer.
    virtual void SetSwapReleaseTimerRunning(bool running) = 0;

    // Hooks of the engine swap: on the requesting thread for each slot about to be swapped while
    // processing runs, and on the audio thread right after a slot's engine went to its retired
    // entry.
    virtual void OnEngineSwapRequested(std::uint32_t /*slot*/) {}
    virtual void OnEngineSwapped(std::uint32_t /*slot*/) {}

protected:
    ~IProcessingController() = default;
};

} // namespace Quorvel::WrapperLib
