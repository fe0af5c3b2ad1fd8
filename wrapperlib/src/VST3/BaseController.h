#pragma once

#include "jucequorvellib/src/Midi/IMidiAssignmentManager.h"
#include "jucequorvellib/src/Preset/PresetData.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/IMidiLearnRouter.h"
#include "wrapperlib/src/QuorvelProcessor/IParametersModifier.h"
#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"
#include "wrapperlib/src/QuorvelProcessor/SlotRecord.h"
#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerLifetime.h"
#include "wrapperlib/src/VST3/ControllerNeighbours.h"
#include "wrapperlib/src/VST3/ControllerMirrors.h"
#include "wrapperlib/src/VST3/MidiPortRetry.h"
#include "wrapperlib/src/VST3/ControllerUndoState.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"
#include "wrapperlib/src/VST3/NksPluginInterfaces.h"
#include "wrapperlib/src/Nks/NksExport.h"
#include "wrapperlib/src/VST3/IControllerPresetManager.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"
#include "wrapperlib/src/VST3/RpnAssembler.h"
#include "wrapperlib/src/VST3/StandaloneHostNotifier.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

class ContentLoader;
class ControllerPresetHost;
class ControllerProcessing;
class DovivUIBuilder;
class DovivViewComp;
class FirstMessageTiming;
class IUIBuilderHost;
class OutputHWManager;
class OutputMidiManager;
class ParameterDescriptors;
class PresetManager;
class ProcessDataDrainTimer;

// The slot context every look-up and slot set-up takes: the slot's record, the host-visible
// container, the listener registry, the slot and whether the alternate set is addressed.
struct SlotData
{
    SlotRecord* mSlot = nullptr;
    Steinberg::Vst::ParameterContainer* mVstParameters = nullptr;
    ParamListenerRegistry* mListenerRegistry = nullptr;
    std::uint32_t mSlotId = 0;
    bool mIsAlternate = false;
};

// The one object the host creates for every instance of the instrument: edit controller,
// component and audio processor, parameter manager of the editor, MIDI assignment manager, and
// owner of the instance's services.
//
// Threads. Construction, initialize, terminate and destruction run on the host's main thread.
// Parameter values change on the message thread only: a write from any other thread is handed
// over in posting order (lock- and allocation-free, so the audio thread may write). The
// asynchronous preset loader's thread, while its request loads into the alternate set, reads
// and creates the alternate parameters; every other thread addresses the current ones.
class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public IParamManager,
                       public JuceQuorvelLib::IMidiAssignmentManager,
                       public IParamListener,
                       public IParametersModifier,
                       public JuceQuorvelLib::StandaloneHostNotifier,
                       public IEngineController,
                       public IMidiLearnRouter,
                       public ITimingSink,
                       public Steinberg::Vst::IMidiMapping,
                       public IMidiLearnControl
{
public:
    static constexpr std::uint32_t kProductInstrumentId = 92;
    static constexpr std::uint32_t kSlotCount = kControllerSlotCount;
    // The product's display name: the folder of its presets.
    static constexpr const char* kProductName = "Harlowe";

    // Change sources: who writes a value decides what the write triggers.
    enum Source : int
    {
        kSourceHost = 0,
        kSourceVst2Host = 1,
        kSourceController = 2,
        kSourceEngine = 3,
        kSourceLockRestore = 4,
        kSourceMidi = 5,
        kSourceMidiPreview = 6,
        kSourceReserved = 7,
        kSourceMapping = 8,
        kSourceMappingEdit = 9,
        kSourceSingleEdit = 10,
        kSourceMacro = 11,
        kSourceMidiRpn = 12,
        kFirstListenerSource = 13,
    };

    // Descriptor flag bits that edits read.
    static constexpr std::uint64_t kFlagPresetPart = 0x7;
    static constexpr std::uint64_t kFlagStoreInSlotPreset = 0x4;
    static constexpr std::uint64_t kFlagNotPresetPart = 0x8;
    static constexpr std::uint64_t kFlagNoBroadcast = 0x10;
    static constexpr std::uint64_t kFlagNoUndo = 0x20;
    static constexpr std::uint64_t kFlagAlwaysPush = 0x80;
    static constexpr std::uint64_t kFlagAnyDataSize = 0x200;

    // `instrumentId` names the descriptor set of slot 0 (the product's own unless a test or a
    // tool chooses another).
    explicit BaseController(std::uint32_t instrumentId = kProductInstrumentId);
    ~BaseController() override;

    // ---- Life cycle ---------------------------------------------------------------------------
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    // The product's file-name stem from the bundle executable's path ("libX.so" and "X.so" give X).
    static std::string GetProductFileStem(const std::string& executablePath);
    // Finds the description files of the stem in the resource folders and makes their folder the
    // resource folder.
    virtual void LoadDescriptionXml(const std::string& stem);
    const std::string& GetParamXmlPath() const { return mParamXML; }
    const std::string& GetActionsXmlPath() const { return mActionsXML; }
    const std::string& GetControllersMidiConfigPath() const { return mControllersMidiConfig; }
    const std::string& GetGuiXmlPath() const { return mGUIXML; }
    const std::string& GetHostName() const { return mHostName; }
    std::uint32_t GetInstrumentId() const { return mInstrumentId; }
    bool IsInitialized() const { return mInitialized; }

    // ---- Services attached by their owners (none until then) --------------------------------
    void SetPresetManager(IControllerPresetManager* manager) { mPresetManager = manager; }
    // The MIDI controllers the controllers' configuration describes: the items of the reserved
    // "MIDI Controller" parameter. Set before initialize.
    void SetKnownMidiControllerNames(std::vector<std::string> names) { mMidiControllerNames = std::move(names); }
    IControllerPresetManager* GetPresetManager() const { return mPresetManager; }
    void SetEngineSlotFades(IEngineSlotFades* fades) { mEngineSlotFades = fades; }
    IEngineSlotFades* GetEngineSlotFades() const { return mEngineSlotFades; }
    BaseControllerMessageListener* GetMessageListener() const { return mMessageListener.get(); }
    // Later services; null gives back the neutral form.
    void SetPresetBrowserController(IPresetBrowserController* browser) { mBrowser = browser ? browser : &mNeutralBrowser; }
    void SetParamMappingManager(IParamMappingManager* mapping) { mMapping = mapping ? mapping : &mNeutralMapping; }
    void SetOutputHWManager(IOutputHWManager* hardware) { mHardware = hardware ? hardware : &mNeutralHardware; }
    IPresetBrowserController& GetPresetBrowserController() const { return *mBrowser; }
    IPerformanceManager& GetPerformanceManager() { return *mPerformanceManager; }
    // Whether this controller posted the first-message timing task (the first one alive does).
    bool HasPostedFirstMessageTiming() const;

    // ---- Parameter registry ------------------------------------------------------------------
    SlotData GetSlotContext(std::uint32_t slot);
    SlotRecord& GetSlotRecord(std::uint32_t slot, bool alternate) { return mSlots[alternate ? 1 : 0][slot]; }
    ReservedParamTables& GetReservedTables(bool alternate) { return mReservedTables[alternate ? 1 : 0]; }
    std::int32_t GetLoaderMode() const;
    bool AddParams(SlotData& slotData, ReservedParamTables& tables, std::uint32_t instrumentId);

    BaseParameter* FindParameter(std::uint32_t id);
    BaseParameter* FindParamInterface(std::uint32_t id) { return FindParameter(id); }
    // Null for an id without parameter (the editor's contract); GetParamInterfaceChecked throws.
    BaseParameter* GetParamInterface(std::uint32_t id) override;
    BaseParameter* GetParamInterfaceChecked(std::uint32_t id, IParamListener* listener);
    VstParam* FindVstParam(std::uint32_t id);

    float GetParamFloatValue(std::uint32_t id);
    float GetParamValue(std::uint32_t id) const override;
    float GetParamValueAndSetFlag(std::uint32_t id, bool& changed);
    std::optional<float> FindParamFloat(std::uint32_t id);
    bool GetInternalParamData(std::uint32_t id, std::int32_t& size, const std::uint8_t*& bytes, bool& changed);
    std::string GetParamName(int paramId) const override;
    const ParamDescriptor& GetParamDescriptor(std::uint32_t id) const override;

    std::optional<std::uint32_t> GetReservedParamId(int key, std::uint32_t slot) const override;
    std::optional<std::uint32_t> GetReservedVstParamId(int key, std::uint32_t slot) const;
    std::optional<std::uint32_t> GetReservedInternalParamId(int key, std::uint32_t slot) const override;
    std::optional<std::uint32_t> GetReservedParamId(int key, int slot) const override;
    std::optional<std::uint32_t> GetReservedInternalParamId(int key, int slot) const override;
    bool HasReservedInternalParam(int key, std::uint32_t slot) const { return GetReservedInternalParamId(key, slot).has_value(); }
    bool HasReservedVstParam(int key, std::uint32_t slot) const { return GetReservedVstParamId(key, slot).has_value(); }
    // The rows of a channel variant of a MIDI controller helper (slot 0).
    std::optional<std::uint32_t> GetMidiHelperParamId(int key, std::uint32_t variant) const;
    BaseParameter* ListenReservedInternalParam(int key, std::uint32_t slot, IParamListener* listener);
    BaseParameter* ListenReservedParam(int key, std::uint32_t slot, IParamListener* listener);
    void UnlistenReservedInternalParam(int key, std::uint32_t slot, IParamListener* listener);
    void UnlistenReservedParam(int key, std::uint32_t slot, IParamListener* listener);
    BaseParameter* GetReservedParamInterface(int key, std::uint32_t slot);
    BaseParameter* FindReservedParamInterface(int key, std::uint32_t slot) { return GetReservedParamInterface(key, slot); }
    BaseParameter* GetReservedInternalParamInterface(int key, std::uint32_t slot);
    BaseParameter* FindReservedInternalParamInterface(int key, std::uint32_t slot) { return GetReservedInternalParamInterface(key, slot); }
    BaseParameter* GetReservedVstParamInterface(int key, std::uint32_t slot);
    BaseParameter* FindReservedVstParamInterface(int key, std::uint32_t slot) { return GetReservedVstParamInterface(key, slot); }

    void SetParamName(std::uint32_t id, const std::string& title);
    void SetParamDefaultValue(std::uint32_t id, float value);
    void SetParamUnits(std::uint32_t id, const std::string& units);
    std::optional<std::uint32_t> GetParamIdFromName(const std::string& name, std::uint32_t instrumentId) const;
    bool GetHostParamInfo(std::uint32_t id, bool& isList, std::int32_t& itemCount, std::string& title);
    // The sound designers' names file; an empty path writes "<desktop>/<instrument>_ParamNames.xml".
    virtual bool WriteParamNamesXml(std::string path, std::uint32_t slot);
    bool IsInBulkUpdate() const;
    bool IsAAXWrapper() const { return mHostName == "Quorvel AAX Wrapper"; }

    // ---- Edits and automation ----------------------------------------------------------------
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    // The part of a host value's handling that reads and changes parameters: on the message
    // thread only (a host calling from another thread has it handed over).
    Steinberg::tresult ApplyHostValue(std::uint32_t id, double value);
    // Off the message thread the value is moved into a hand-off message and true is returned at
    // once; on it the change is applied.
    bool SetParamValue(int source, std::uint32_t id, ParamValue& value);
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override;
    bool ApplyParamChange(int source, std::uint32_t id, ParamValue& value, BaseParameter* parameter,
                          std::uint32_t slot);
    bool PostToMessageThread(int source, std::uint32_t id, ParamValue& value);
    // A MIDI controller value arriving through its helper parameter (MIDI mapping replaces it).
    virtual Steinberg::tresult OnMidiControllerParam(std::uint32_t id, double value);
    // Further (id, value) pairs a change brings with it, written with the same source.
    virtual void CollectDependentParamChanges(std::uint32_t slot, std::uint32_t id,
                                              std::vector<std::pair<std::uint32_t, float>>& changes, float value)
    {
        (void)slot;
        (void)id;
        (void)changes;
        (void)value;
    }
    void PostControllerMessage(std::int32_t code, std::int32_t value, float number);
    virtual void PushParamToEngine(std::uint32_t id, const ParamValue& value);
    void BeginEdit(int source, std::uint32_t id) override;
    void EndEdit(int source, std::uint32_t id) override;
    // Hands out a new change source on every call (13, 14, ...).
    std::uint32_t RegisterParamListener(std::uint32_t id, IParamListener* listener);
    std::uint32_t AddParamListener(std::uint32_t id, IParamListener* listener) override
    {
        return RegisterParamListener(id, listener);
    }
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override { UnregisterController(id, listener); }
    int RegisterController(std::uint32_t id, IParamListener* controller, Widget* widget) override;
    void UnregisterController(std::uint32_t id, IParamListener* controller);
    void UnregisterController(IParamListener* controller, std::uint32_t id) override { UnregisterController(id, controller); }
    void ChangeRegisteredController(IParamListener* controller, std::uint32_t oldId, std::uint32_t newId) override;
    void BroadcastSlotParams(std::uint32_t slot, int reason);
    void RefreshSlots(std::uint32_t slot, int reason);
    std::uint32_t GetEditedParamId() const { return mEditedParamId; }
    std::uint32_t GetParamIdPerformingEdit() const { return mParamIdPerformingEdit; }
    std::uint32_t GetParamIdAutomation() const { return mParamIdAutomation; }

    // ---- Message-thread work -----------------------------------------------------------------
    // Message 2: applies the oldest state that setState read and has not applied yet.
    virtual void ApplyHostStateOnMessageThread();
    // Message 5: the default preset of a mono or stereo set-up; false when the request was invalid.
    bool LoadMonoStereoDefaultPreset(const ParamValue& value);
    // Reads the default preset of a group ("" at start-up, "Mono", "MonoToStereo", "Stereo",
    // "Factory") into the default-preset record; false, the record untouched, when there is none
    // or it does not read.
    virtual bool InitDefaultPreset(const std::string& group);
    // Start-up: reads the default preset and applies it.
    void ApplyDefaultPreset();
    const JuceQuorvelLib::PresetData& GetDefaultPresetData() const { return mDefaultPresetData; }
    virtual void NotifySamplerateUnsupported();
    void SetMidiControllerName(const std::string& name);
    static std::string RenameLegacyControllerName(const std::string& name);
    // Timer 0: true while a slot is still fading.
    bool FinishEngineSwaps();
    void SyncPresetWithHardware(bool stopTimer);
    void ShowKeyboardScreenOnce();
    bool IsKeyboardScreenDone() const { return mKeyboardScreenDone; }
    // The editor's root component; none until the editor side exists.
    virtual void* GetEditorRootComponent() const;
    std::uint32_t GetHostKind() const { return mHostKind; }
    void SetHostKind(std::uint32_t kind) { mHostKind = kind; }
    void SetStateReceived(bool received) { mStateReceived = received; }

    // ---- Editor ------------------------------------------------------------------------------
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    void SetGuiVisible(bool visible);
    void SetPlugView(Steinberg::IPlugView* view) { mPlugView = view; }
    Steinberg::IPlugView* GetPlugView() const { return mPlugView; }

    // ---- Editor view and GUI (BaseControllerView.cpp) ------------------------------------------
    // A new view around the kept GUI (built on the first call); none, logged, when it fails.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // Builds the GUI again from the product's GUI description; false when the build failed.
    bool LoadGuiXml(bool checkCase);
    std::int32_t RebuildView();
    DovivViewComp* CreateSlotViewComp();
    DovivViewComp* GetViewComp() const;
    // Makes the UI builder of `slot` for `view` and stores it in that slot (the old one goes).
    virtual void CreateUIBuilder(int slot, const std::string& name, DovivViewComp* view);
    std::unique_ptr<DovivUIBuilder> MakeUIBuilder(int slot);
    // Throws std::runtime_error "No UI builder available for this slot idx: N".
    DovivUIBuilder& GetUIBuilderForSlot(int slot);
    // Calls that need the editor wait here until a view exists; run in order by createView.
    void AddDeferredEditorTask(std::function<void(BaseController&)> task);
    std::size_t GetDeferredEditorTaskCount() const;

    // ---- MIDI port popup and late hooks (BaseControllerLateHooks.cpp) ------------------------
    // What posted and delayed callbacks hold instead of the controller.
    WeakControllerRef GetWeakRef() const { return mLifetime.GetWeakRef(); }
    void SetMidiPortOpener(IMidiPortOpener* opener) { mMidiPortOpener = opener ? opener : &mNeutralPortOpener; }
    // Opens the selected controller keyboard's port; on failure offers to retry (now with an open
    // editor, else when the next one opens).
    void TryOpenMidiPort(const std::string& portName);
    void OfferMidiPortRetry(const std::string& portName);
    // The preset browser's missing-files notice, when the next editor opens.
    void DisplayMissingFilePopup();
    // The port's state (0 closed, 1, 2 open) to the browser and "MIDI Controller Lock" (1 for 2).
    void SetMidiPortState(std::int32_t state);
    static constexpr int kMidiPortRetryDelayMs = 200;
    // With an editor: the message popup tells the supported range; its "Ok" tells the stand-alone
    // host the range (kinds 17 and 18) and asks it for its audio settings.
    void ShowUnsupportedSampleRatePopup(float minRate, float maxRate);
    void AcknowledgeUnsupportedSampleRate(float minRate, float maxRate);
    // The editor goes before the controller: views are detached, the GUI is deleted.
    void ReleaseEditor();
    // The NKS host's key colours: `id` -1 for every parameter (the controller keyboard's
    // reactions send them; nothing before those exist).
    virtual void UpdateLightGuide(std::int32_t id) { (void)id; }
    // The host context offered the NKS host interface at initialize.
    bool IsNksHost() const { return mNksHost; }
    class NKSColorUpdaterTimer;
    bool IsNksColorTimerRunning() const;
    static std::string BuildVersionMismatchMessage(const std::string& instrumentVersion,
                                                   const std::string& resourcesVersion);
    struct EditorState;
    struct EditorStateDeleter
    {
        void operator()(EditorState* state) const;
    };

protected:
    void InstallUIBuilder(int recordSlot, std::unique_ptr<DovivUIBuilder> builder);
    IUIBuilderHost& GetUIBuilderHost();
    EditorState& Editor();
    std::unique_ptr<EditorState, EditorStateDeleter> mEditor;

public:

    // ---- Host state ----------------------------------------------------------------------------
    // The state is one preset archive, byte for byte what a preset file of the same record holds.
    // getState answers kResultFalse before initialize and when the stream takes fewer bytes than
    // offered (a cut state must never look saved).
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // Reads the whole state first; only a state read completely is applied (on the message
    // thread), a failed read answers kResultFalse and leaves the sound as it was.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    // 0 read, 1 failed (target untouched), 2 nothing to read. Accepts the archive, the archive
    // behind unrelated leading bytes, and a VST 2 program or bank chunk that carries it.
    int ReadState(Steinberg::IBStream* stream, JuceQuorvelLib::PresetData& target);
    // The record getState writes: every parameter stored in a state, of every slot.
    JuceQuorvelLib::PresetData BuildStateRecord();
    // Applies a record's values to every stored parameter (absent ones return to their defaults);
    // on the message thread. False when nothing was applied.
    virtual bool setStateFromPresetData(JuceQuorvelLib::PresetData& data, bool honourModified);
    bool IsStateReceived() const { return mStateReceived; }
    const JuceQuorvelLib::PresetData& GetStateData() const { return mStateData; }

    // ---- Processing: the host's audio-processor calls go to the processing half --------------
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    // Creates the engine objects and loads the engine into the slots (the last step of
    // initialize); false when the engine could not be loaded.
    virtual bool InitProcessing();
    // Binds slot 0's parameters to its engine and hands the engine every current value (message
    // thread; after engine creation, a host state or a default preset).
    bool BindSlotToEngine();
    // What binding reads: the controller's current values.
    std::optional<float> GetCurrentFloatValue(std::uint32_t id, const SlotDescription& slot) const override;
    std::optional<std::pair<const void*, std::uint32_t>> GetCurrentData(std::uint32_t id) const override;
    ControllerProcessing& GetProcessing() { return *mProcessing; }
    // The message thread's share of processing (the hand-off timer, every 20 ms): what the audio
    // thread raised or counted.
    void OnProcessingTimer();
    // The detected host application (0 unknown); its family is the host kind.
    std::uint32_t GetHostCode() const { return mHostCode; }
    bool IsApplyingPresetData() const { return mApplyingPresetData.load(std::memory_order_acquire); }

    // ---- Host units --------------------------------------------------------------------------
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;

    // ---- IMidiAssignmentManager --------------------------------------------------------------
    bool IsChannelPressureController(int number) const override { return number == 128; }
    bool IsPitchBendController(int number) const override { return number == 129; }
    bool IsProgramChangeController(int, int) const override { return false; }
    bool IsMidiAssignModeOn() const override;
    void SetMidiAssignMode(bool on) override;
    int GetCurrentParamIdSelectedForMidiCCAssignment() const override;
    void SetCurrentParamIdSelectedForMidiCCAssignment(int paramId, bool selected) override;
    int GetMidiAssignParamId() const override;
    int GetMidiAssignmentChangedValue() const override;

    // ---- IMidiLearnRouter (audio thread) -----------------------------------------------------
    using MidiConfigManager::ComputeTakeoverValue;
    using MidiConfigManager::FindAssignment;
    MidiLearnAssignment FindAssignment(int controller, int channel) const noexcept override;
    bool ComputeTakeoverValue(int controller, int channel, int mode, float& value, float incoming) noexcept override;

    // ---- IEngineController -------------------------------------------------------------------
    std::uint32_t GetSlotCount() const override { return kSlotCount; }
    std::int32_t GetSlotInstrument(std::uint32_t slot) const override;
    bool IsEngineRunning() const override { return mEngineRunning.load(std::memory_order_acquire); }
    void SetEngineRunning(bool running) { mEngineRunning.store(running, std::memory_order_release); }
    const ParamValue* GetParamRawValue(std::uint32_t id) const override;
    void PullEngineOutputParams() override;
    bool IsParamInputLocked() const override;
    void ResetMidiTakeover() override { ResetAllTakeoverStates(); }

    // ---- Others ------------------------------------------------------------------------------
    // The reserved parameters the controller listens to: mirrors and the accessibility file.
    void OnParamChanged(std::uint32_t id, const ParamValue& value, int source) override;
    int GetInternalParamTableSelector() const override { return 0; }
    const InternalParamTable* GetInternalParamIds(int table, std::uint32_t slot) const override;
    void ReportTiming(const std::string& label, const std::string& unit, double scale, double value) override;

    // ---- Undo history (BaseControllerUndo.cpp) and NKS (BaseControllerNks.cpp) ---------------
    JuceQuorvelLib::IUndoSystemGetter& GetUndoSystemGetter() { return mUndoState; }
    UndoSystem& GetUndoSystem() { return *mUndoState.mSystem; }
    ControllerUndoState& GetUndoState() { return mUndoState; }
    void SetUndoRecording(bool on, bool clearWhenOff);
    bool IsUndoRecording() const { return mUndoState.mRecording; }
    // The preset manager's side of a preset load: before it is applied, after it, and when it is
    // abandoned. Preset loads are recorded only with a target that can replay them.
    void SetPresetUndoTarget(IPresetUndoTarget* target) { mUndoState.mPresetTarget = target; }
    void PrepareUndoForPresetLoad(int part);
    void RecordPresetLoadForUndo();
    void CancelPresetLoadUndo();
    std::vector<NksParamEntry> GetNKSPerformanceParams();
    ParamGroupTree GetParamGroupTree();
    Steinberg::tresult WriteNKSPerformanceGroups(Steinberg::IBStream* stream);
    Steinberg::int32 HandleNKSVendorQuery(Steinberg::int32 code, Steinberg::int64 sizeOrValue, void* answer);
    // Writes "<desktop>/<processor>_NKS2.txt" and shows the same pages as a menu (when a display
    // exists; asynchronously, the host's run loop keeps running).
    void ExportNKSFile();
    // The file part of it: the menu is left empty when the file could not be written.
    NksExport WriteNKSExportFile();
    std::string GetNKSExportPath() const;

    OBJ_METHODS(BaseController, SingleComponentEffect)
    REFCOUNT_METHODS(SingleComponentEffect)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

protected:
    bool PassesUndoFilter(int source, std::uint32_t id) const;
    ControllerUndoState mUndoState;
    NksPluginInterfaces mNksInterfaces;

public:

    // ---- Plug-in preset manager, host MIDI mapping and MIDI learn (BaseControllerPresets.cpp,
    // BaseControllerMidiMapping.cpp) -----------------------------------------------------------
    // The preset manager of the instance: from initialize to terminate, else null.
    PresetManager* GetPlugInPresetManager() const;
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;
    bool SetMIDICCAssigned(int paramId, int number, int channel, bool fallback, bool notifyHost) override;
    // A widget touched while learning becomes the learn target (or loses its controllers).
    void SetLastSelectedParameterId(std::uint32_t paramId, bool unassign, bool setMode);
    void LearnFromController(int number, int channel);
    // ---- IMidiLearnControl (BaseControllerMidiLearnControl.cpp): any thread ------------------
    Steinberg::tresult PLUGIN_API setMidiLearnMode(Steinberg::TBool on) override;
    Steinberg::tresult PLUGIN_API selectMidiLearnTarget(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API getLearnedParameter(Steinberg::int16 channel, Steinberg::int16 controller,
                                                      Steinberg::Vst::ParamID& id) override;
    int GetAssignedParamId(int number, int channel, bool fallback) const;
    // The MIDI configuration carried by a state, applied after the state's values.
    void RestoreMidiConfigFromState(const JuceQuorvelLib::PresetData& data);
    // An RPN or NRPN message through the fallback configuration: the parameter and its value.
    bool ApplyRpnMessage(std::uint32_t& id, float& value, const RpnMessage& message);
    // Units, program lists and the channel units of the program-change parameters.
    void BuildUnits();

    // ---- Slot set-up, preferences and mirrors (BaseControllerSlotSetUp.cpp), message thread --
    // The slot's stored preference values onto its preference parameters (an empty slot other
    // than 0 is left alone).
    void ApplySlotPreferences(std::uint32_t slot);
    // One preference parameter's value (written even when it equals its default), or every
    // preference parameter of the slot, into the slot's preferences, then the file.
    void SaveSlotPreferences(std::uint32_t slot, std::optional<std::uint32_t> id = std::nullopt);
    // True when one of the mirrored MPE settings changed.
    bool UpdateMpeSettingFromParam(std::uint32_t id);
    // The mirrors the MIDI filters read, from a parameter's stored value.
    void UpdateMirrorsFromParam(std::uint32_t id, const ParamValue& value);
    // The n-th slot-active parameter (from 1) to 1 when `active` is not 0, else 0.
    void SetSlotActiveParam(std::uint32_t n, std::uint32_t active);
    // Writes "1" or "0" to the accessibility file; the process-wide state changes even when the
    // file cannot be written.
    void StoreAccessibilityEnabled(bool enabled);
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }
    // Where the accessibility state is kept (before initialize; tests use a folder of their own).
    void SetAccessibilityStatePath(std::string path) { mAccessibilityStatePath = std::move(path); }
    const ControllerMirrors& GetMirrors() const { return mMirrors; }
    std::optional<std::uint32_t> GetPanicParamId() const { return mPanicParamId; }

    // ---- Service factories, small hooks and the reserved groups (BaseControllerServices.cpp) --
    // Each factory puts a new service in place, then the previous one goes.
    virtual void CreateOutputMidiManager();
    virtual void CreateOutputHWManager();
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(std::uint32_t instrumentId, std::int32_t mode,
                                                               std::vector<std::string> entries);
    OutputMidiManager* GetOutputMidiManager() const { return mOutputMidi.get(); }
    OutputHWManager* GetOutputHWManager() const { return mOutputHW.get(); }
    // The MIDI devices the MIDI output manager lists (set before initialize; none: the system's).
    void SetMidiDeviceLister(std::function<std::vector<std::string>()> lister) { mMidiDeviceLister = std::move(lister); }
    // A parameter name of `slot`'s instrument to its id (0xFFFFFFFF when unknown); the loader
    // thread of a staged load resolves against the staging slot's instrument.
    JuceQuorvelLib::ParamNameResolver GetFunParamNameToId(std::uint32_t slot);
    // Null when the instrument has no descriptors.
    const ParameterDescriptors* GetInstrumentParamDescriptors() const;
    bool IsProductKindNine() const;
    // Throws std::runtime_error when the preset manager has no browser controller.
    void RefreshBrowserFilters();
    int GetSlotGroup(std::uint32_t id) const override;
    void SwapReservedParamTables(std::uint32_t slot, bool swap) override;
    bool IsParamInReservedGroups(std::uint32_t id) const override;
    // ---- Part slots (BaseControllerSlotInstrument.cpp): the preset loader's thread -----------
    struct ParamDescriptionReload
    {
        bool mOk = false;
        std::string mPath;
    };
    // Reads an instrument's parameter description once per process (the resource search path
    // as it was afterwards, whatever happened).
    ParamDescriptionReload ReloadParamDescriptions(std::uint32_t instrumentKey);
    // Prepares a slot for the instrument a preset names: a part gets the instrument's parameters
    // (none when its description does not read), MIDI controller table and preferences.
    void ChangeSlotInstrument(std::uint32_t slot, std::uint32_t instrumentKey);
    // Saves the slot's preferences, takes it out of the current preset and closes its view.
    void ResetSlotViews(std::uint32_t slot);
    // Message thread: the part's view (its UI builder) goes.
    void CloseSlotView(std::uint32_t slot);
    // Where the parts' own folders (MIDI preferences, preferences) are looked for.
    virtual std::string GetPartsDataFolder() const;
    // Program change (BaseControllerProgramChange.cpp): a program-change parameter of a channel the
    // MIDI channel setting takes selects an entry of the browser's playlist; false when the value
    // is to be stored like any other.
    bool HandleProgramChange(std::uint32_t id, int channelSetting, float value);
    // Bank select (CC 0: playlist, CC 32: song) of the browser.
    Steinberg::tresult HandleBankSelect(int number, int channel, double value);
    // The preset-loaded notification of the preset manager's listeners.
    void OnPresetLoaded();
    // Runs at the end of the start-up steps; nothing here.
    virtual void OnPostInitialize() {}

protected:
    bool IsOnMessageThread() const;
    // A look-up that never logs nor allocates (audio-thread readers).
    BaseParameter* FindParameterQuietly(std::uint32_t id, bool alternate) const;
    bool IsAlternateAddressed() const { return GetLoaderMode() == 1; }
    const ReservedParamTables& ReadTables() const { return mReservedTables[IsAlternateAddressed() ? 1 : 0]; }
    bool IsMidiHelperVariant(std::uint32_t id, int key) const;
    bool RecordUndoStep(int source, std::uint32_t id, const ParamValue& value);
    void LogParamNotFound(std::uint32_t id, const SlotData& data) const;

    std::uint32_t mInstrumentId;
    std::uint32_t mHostKind = 0;
    std::string mHostName;
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersMidiConfig;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;
    std::vector<std::string> mMidiControllerNames;

    bool mInitialized = false;
    std::atomic<bool> mTerminating{false};
    bool mRestoringState = false;
    bool mStateReceived = false;
    bool mMappingUpdate = false;
    bool mMidiAssignModeOn = false;
    int mSelectedForMidiAssign = -1;
    ControllerMirrors mMirrors;
    std::optional<std::uint32_t> mPanicParamId;
    bool mHardwareSyncDone = false;
    bool mKeyboardScreenDone = false;
    bool mGuiVisible = false;
    std::atomic<bool> mEngineRunning{false};

    // Edit bookkeeping, message thread only.
    std::uint32_t mParamIdAutomation = kNoParamId;
    std::uint32_t mEditedParamId = kNoParamId;
    std::uint32_t mParamIdPerformingEdit = kNoParamId;
    std::uint32_t mNextSourceId = kFirstListenerSource;
    std::set<std::uint32_t> mGestureParams;

    ParamListenerRegistry mListenerRegistry;
    std::array<ReservedParamTables, 2> mReservedTables;
    InstrumentParamDescProxy mDescriptorProxy;
    // [0] current, [1] alternate.
    std::array<std::array<SlotRecord, kSlotCount>, 2> mSlots;

    IControllerPresetManager* mPresetManager = nullptr;
    IEngineSlotFades* mEngineSlotFades = nullptr;
    NeutralPresetBrowserController mNeutralBrowser;
    NeutralParamMappingManager mNeutralMapping;
    NeutralOutputHWManager mNeutralHardware;
    // Shared: the first-message task holds it weakly.
    std::shared_ptr<IPerformanceManager> mPerformanceManager = std::make_shared<NeutralPerformanceManager>();
    std::unique_ptr<FirstMessageTiming> mFirstMessageTiming;
    IPresetBrowserController* mBrowser = &mNeutralBrowser;
    IParamMappingManager* mMapping = &mNeutralMapping;
    IOutputHWManager* mHardware = &mNeutralHardware;
    std::unique_ptr<ContentLoader> mContentLoader;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    Steinberg::IPlugView* mPlugView = nullptr;

    std::uint32_t mHostCode = 0;
    bool mNksHost = false;
    std::atomic<bool> mApplyingPresetData{false};

    // The record of the last state read completely (message thread once applied).
    JuceQuorvelLib::PresetData mStateData;
    std::int32_t mSetStateCount = 0;
    JuceQuorvelLib::PresetData mDefaultPresetData;
    // One copy per message 2: a host may hand over two states before the first is applied.
    std::mutex mPendingStatesMutex;
    std::deque<JuceQuorvelLib::PresetData> mPendingStates;

private:
    void CreateProcessing();
    void DestroyProcessing();
    void DetectHost();
    // The 20 ms drain of what the engines report, on the message thread.
    void StartEngineDrain();
    void StopEngineDrain();

    // What the processing half asks of the controller (a separate object: some of its names
    // would clash with the controller's own).
    class ProcessingHost;
    std::unique_ptr<ProcessingHost> mProcessingHost;
    std::unique_ptr<ControllerProcessing> mProcessing;
    std::unique_ptr<ProcessDataDrainTimer> mDrainTimer;

    friend class ControllerPresetHost;
    std::unique_ptr<ControllerPresetHost> mPresetHost;
    RpnAssembler mRpnAssembler;
    void CreatePresetManager();
    void DestroyPresetManager();
    // The steps of initialize and terminate; the host-facing calls catch what they throw.
    Steinberg::tresult InitializeSteps(Steinberg::FUnknown* context);
    Steinberg::tresult TerminateSteps();
    bool IsWrapperHost() const;
    // The contents loader's reading of the parameter description, timed.
    int ReadParameterDescription();
    // The steps of initialize after the engine and the default preset (BaseControllerSlotSetUp.cpp):
    // slot 0's preferences, the listened reserved parameters, "Panic", the slot-active family and
    // the accessibility state.
    void FinishSlotSetUp();
    void ListenReservedParams();
    void LoadAccessibilityState();
    // A preference parameter changed while running: its value goes to the slot's file.
    void OnPreferenceParamChanged(std::uint32_t slot, std::uint32_t id, const ParamDescriptor& descriptor, int source);
    std::vector<std::uint32_t> mListenedReservedIds;
    // Audio thread: while learning, the MIDI controllers the host put into the block go to the
    // message thread to be learned (a host maps them to helper parameters of the block only).
    void HandOverLearnedControllers(const Steinberg::Vst::ProcessData& data);
    std::atomic<std::uint32_t> mFirstMidiHelper{0xFFFFFFFFu};
    NeutralMidiPortOpener mNeutralPortOpener;
    IMidiPortOpener* mMidiPortOpener = &mNeutralPortOpener;
    // The start-up steps after the MIDI configurations: the controllers' fallback configurations,
    // the MIDI output manager, the "MIDI Controller" choice and the keyboard's soft connect.
    void InitMidiControllers();
    void FinishInitialize();
    void RebuildMidiControllerTable(std::uint32_t slot, const std::string& name, bool alternate);
    // The helper ids an instrument's description names, offset by its slot's `base`; none where
    // it has no such parameter (all of them without a description).
    static void FindMidiHelperIdsByName(ReservedParamTables::IdGroups& groups, const ParameterDescriptors* descriptors,
                                        std::uint32_t base);
    void ChooseSlotPreferencesFolder(SlotRecord& record, const std::string& name, const std::string& descriptionPath);
    std::function<std::vector<std::string>()> mMidiDeviceLister;
    std::unique_ptr<OutputMidiManager> mOutputMidi;
    // Declared after the undo state, which it leaves when it goes.
    std::unique_ptr<OutputHWManager> mOutputHW;
    // Last member: the weak references are cut first thing in the destructor and this goes last.
    ControllerLifetime mLifetime{*this};
};

} // namespace Quorvel::WrapperLib
