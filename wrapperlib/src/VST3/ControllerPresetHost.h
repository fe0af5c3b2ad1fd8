#pragma once

// The controller as its plug-in preset manager sees it (IPresetController), and the preset
// manager as the controller core sees it (IControllerPresetManager). A separate object: several
// names of the preset interface would clash with the controller's own (FindParameter,
// SetParamValue, GetSlotRecord). It owns the instance's PresetManager.
//
// The preset manager sees no engine slots of its own: a load applies the values, then binds
// them to the engine through the controller, which holds the slot's processing lock while it
// binds. Loads into the incoming set run on the asynchronous loader's thread only.

#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/VST3/IControllerPresetManager.h"

#include <atomic>
#include <memory>

namespace Quorvel::WrapperLib {

class BaseController;
class PresetManager;

class ControllerPresetHost final : public IPresetController, public IControllerPresetManager
{
public:
    // Starts the preset manager and its loader thread; throws std::system_error when the thread
    // cannot start.
    explicit ControllerPresetHost(BaseController& owner);
    ~ControllerPresetHost() override;

    PresetManager& GetManager() { return *mManager; }
    // The first step of terminate: a load waiting for an earlier one gives up, the loader
    // thread ends.
    void Stop();

    // ---- IControllerPresetManager ---------------------------------------------------------------
    bool IsPresetLoading() const override { return mLoading.load(); }
    std::int32_t GetLoaderModeOfCallingThread() const override;
    void ParamChanged(std::uint32_t id, std::uint32_t slot, std::int32_t presetPartGroup) override;

    // ---- IPresetController ---------------------------------------------------------------------
    std::uint32_t GetSlotInstrumentId(std::uint32_t slot, int set) const override;
    void SetSlotInstrument(std::uint32_t slot, std::uint32_t instrumentId) override;
    void EnsureSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, int set) override;
    const InstrumentParamDescProxy& GetDescriptorProxy() const override;
    BaseParameter* FindParameter(std::uint32_t id, int set) override;
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override;
    std::optional<std::uint32_t> FindWellKnownParam(std::uint32_t slot, const std::string& name) const override;
    bool GetMappingChangeFlag() const override { return false; }

    bool IsRestoringHostState() const override;
    bool IsApplyingPresetValues() const override;
    void SetApplyingPresetValues(bool applying) override;
    void SetPresetLoading(bool loading) override { mLoading.store(loading); }
    bool IsEngineTransitionActive() const override { return false; }
    bool IsProcessing() const override { return false; }
    bool IsEngineReady() const override { return false; }

    PlugInsManager* GetPlugInsManager() override { return nullptr; }
    std::uint32_t GetEngineSlotCount() const override { return 0; }
    SlotRecord& GetSlotRecord(std::uint32_t slot) override;
    void ReleaseParkedProcessors() override {}
    void SwapSlotEngine(std::uint32_t, std::uint32_t, bool) override {}
    void SwapMainEngine(std::uint32_t, std::uint32_t, std::uint32_t, bool) override {}
    void StopSwapTimer() override {}

    void AlignSecondSlotRecord(std::uint32_t) override {}
    void ResetMappingLoadState() override {}
    void SlotLoadHook(std::uint32_t, bool) override {}
    bool ReapplyLockedValues(std::uint32_t) override { return false; }
    void ResendLinkedValues(std::uint32_t) override {}
    void RefreshSamples(std::uint32_t) override {}
    bool BindSlotParamsToEngines(std::uint32_t slot) override;
    void UpdateMappingCurrentSlot(std::uint32_t) override {}
    void ReadMultiCoreFlag() override {}
    void AfterLoadPass(std::uint32_t slot, int code) override;
    bool NotifyHardwarePresetChanged() override { return false; }
    bool RestartComponent(std::int32_t flags) override;
    // A preset load is one undo step of the controller's history.
    void BeginPresetUndoStep(int kind) override;
    void EndPresetUndoStep() override;
    JuceQuorvelLib::IUndoSystem* GetPresetUndoSystem() override;

    ITimingSink* GetTimingSink() override;
    bool HasMessageThread() const override;
    bool IsMessageThread() const override;
    void PostToMessageThread(std::function<void()> call) override;

private:
    void ReplaceSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, bool alternate);

    BaseController& mOwner;
    std::atomic<bool> mLoading{false};
    std::unique_ptr<PresetManager> mManager;
};

} // namespace Quorvel::WrapperLib
