#pragma once

// The plug-in's preset manager: the preset model's manager with what only the plug-in knows,
// the controller's slots, parameters and engines. It owns the parameter wrapper and the
// asynchronous loader and carries out the two-step preset load:
//  - step one (Load), on the thread that read the preset: waits for an earlier load, fades the
//    slot out, applies the preset's values through the loader and the wrapper, then hands a copy
//    of the preset to the message thread;
//  - step two, on the message thread: swaps the engine, takes the slot's processing lock, binds
//    and sends the values, makes the preset current and tells the host and the listeners.
// Without a controller every forwarding operation answers its neutral value.

#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/PlugInPresets/PresetLoadRequest.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Quorvel::WrapperLib {

class AsyncPresetLoader;
class IPresetController;
class PresetParamWrapper;

class PresetManager : public JuceQuorvelLib::IPresetManager
{
public:
    // The bounded waits of the load steps.
    static constexpr int kFadeOutWaitMicroseconds = 99999;
    static constexpr int kProcessingLockWaitMilliseconds = 2000;
    // restartComponent's flag: parameter values changed.
    static constexpr std::int32_t kParamValuesChanged = 4;

    // `markerFolder`: where the tool-mode marker files live; empty = the program-data folder's
    // "Quorvel" folder. Throws std::system_error when the loader thread cannot start.
    explicit PresetManager(IPresetController* controller, std::string markerFolder = {});
    ~PresetManager() override;

    // ---- Tool modes -------------------------------------------------------------------------------
    bool IsSoundDesignModeOn() const { return mSoundDesignMode; }
    void SetSoundDesignMode(bool on);
    bool HasSoundDesignMarker() const { return mSoundDesignMarker; }
    bool IsValidatorModeOn() const { return mValidatorMode; }
    bool IsSoundDesignMode() const override { return mSoundDesignMode; }
    bool IsValidatorMode() const override { return mValidatorMode; }

    // ---- Controller flags ---------------------------------------------------------------------------
    bool IsRestoringHostState() const;
    bool IsApplyingPresetValues() const;
    void SetApplyingPresetValues(bool applying);
    bool IsPresetLoading() const;
    bool IsPresetLoadingOrRestoring() const { return IsPresetLoading() || IsRestoringHostState(); }
    bool IsEngineTransitionActive() const;
    bool IsControllerPresetLoading() const override { return IsPresetLoading(); }

    // ---- Loading ----------------------------------------------------------------------------------------
    void SetPresetLoading(bool on, std::uint32_t slot);
    void SetPresetLoadingState(bool loading, int slot) override { SetPresetLoading(loading, static_cast<std::uint32_t>(slot)); }
    void UpdatePresetModeParam(std::uint32_t slot);
    void UpdateSlotModeParameter(unsigned slot) override { UpdatePresetModeParam(slot); }
    // The preset model's requests load synchronously; the plug-in's carry their own flag.
    bool RequestPresetLoad(const JuceQuorvelLib::PresetLoader::PresetToLoadInfo& info) override;
    bool RequestPresetLoad(const PresetLoadRequest& request);
    // The first load step: true when the load went through or was superseded.
    bool Load(JuceQuorvelLib::PresetData& preset, const PresetLoadRequest& request);
    bool LoadPreset(JuceQuorvelLib::PresetData& preset, const JuceQuorvelLib::PresetLoader::PresetToLoadInfo& request) override;
    void SetCurrentPreset(const JuceQuorvelLib::PresetData& preset, const std::string& path, unsigned slot) override;
    // The controller's terminate: a first step waiting for an earlier load gives up.
    void RequestStop() { mStopRequested.store(true); }
    // The controller's host-state restore: no load is pending or running any more.
    void ClearLoadFlags();
    bool IsLoadPending() const { return mLoadPending.load(); }
    // A value of the current preset changed: it is modified (listeners hear it once).
    void MarkCurrentPresetModified();
    // The host-state restore takes over the saved mark.
    void SetCurrentPresetModified(bool modified) { mModified = modified; }
    bool IsStepTwoRunning() const { return mStepTwoRunning.load(); }
    // This thread is the loader's and applies a load: the incoming parameter set is in use.
    bool IsApplyingOnLoaderThread() const;

    // ---- Single and multi -------------------------------------------------------------------------------
    std::string GetSlotInstrumentName(unsigned slot) const override;
    bool ConvertSingleOnSlot1ToMulti() override;
    bool TurnMultiToSingle(std::uint32_t removedSlot);
    bool ConvertMultiToSingleByRemovingSlot(unsigned slot) override { return TurnMultiToSingle(slot); }
    void RemoveSlotFromCurrentPreset(std::uint32_t slot);
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart) override;

    // ---- Parameters -------------------------------------------------------------------------------------
    // (display name, value text) of a parameter of a slot's instrument at a normalized value, with
    // the item list valid for the given description version.
    std::pair<std::string, std::string> GetParamDisplayTexts(std::uint32_t slot, const std::string& name,
                                                             float normalized, std::array<int, 3> version) const;
    std::string GetParamDisplayName(std::uint32_t slot, const std::string& name) const;
    std::string GetParameterDisplayName(const std::string& name) const override { return GetParamDisplayName(0, name); }
    // The descriptor of slot 0's instrument of exactly that name.
    std::optional<ParamDescriptor> FindParameterDescriptor(const std::string& name) const;
    void SetMapControllerTab(float value);
    float GetMapControllerTab() const;
    void StopUrlAudioPreview();
    void SetHardwareFilterMode(float value);
    // The position among the parameter's items (0 with fewer than two).
    void SetHardwareFilterDisplay(float position);
    JuceQuorvelLib::PresetData GetCurrentStateAsPreset();

    // Controller queries this product answers with 0, and the system-exclusive import it does not
    // offer.
    int QueryControllerStatus() const { return 0; }
    int QueryControllerCapability() const { return 0; }
    int QueryControllerExtension() const { return 0; }
    bool CanImportSysEx() const { return false; }

    // ---- Undo: the preset states around the manager's own operations go to the controller ------
    JuceQuorvelLib::IUndoSystem* GetUndoSystem() const override;
    void BeginPresetUndoableChange(unsigned slot) override;
    void CommitPresetUndoableChange() override;
    void EndPresetUndoableChange() override { CommitPresetUndoableChange(); }

    bool HasPresetBrowserController() const { return mBrowserController != nullptr; }
    AsyncPresetLoader& GetAsyncLoader() const { return *mAsyncLoader; }
    PresetParamWrapper& GetParamWrapper() const { return *mWrapper; }
    IPresetController* GetController() const { return mController; }

private:
    struct Continuation;

    bool RunStepTwo(const Continuation& c);
    void WaitForFadeOut(std::uint32_t slot);
    void CleanUpFinishedSwaps();
    void SetWellKnownParam(std::uint32_t slot, const char* name, float value);

    IPresetController* mController;
    std::string mMarkerFolder;
    bool mSoundDesignMarker = false;
    bool mSoundDesignMode = false;
    bool mValidatorMode = false;
    std::mutex mLoadLock;
    std::atomic<bool> mStepTwoRunning{false};
    std::atomic<bool> mLoadPending{false};
    std::atomic<bool> mStopRequested{false};
    // Typed views of what the base owns.
    AsyncPresetLoader* mAsyncLoader = nullptr;
    PresetParamWrapper* mWrapper = nullptr;
    // Posted second steps check it: a manager gone before they run makes them a no-op.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

} // namespace Quorvel::WrapperLib
