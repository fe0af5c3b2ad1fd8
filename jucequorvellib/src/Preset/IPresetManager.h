#pragma once

// The one contract through which the controller, the browser and every preset-aware widget reach
// presets. It holds the current preset, the edited part, the preset folders and the listener set,
// and implements the preset logic that is the same for every host; subclasses fill in what
// depends on the host.
//
// Listeners hear about preset events only on the message thread: PostPresetMessage hands events
// to the message poster (the JUCE message listener in a plug-in), which delivers directly on the
// message thread and posts from any other. Without a poster, events are delivered at once.

#include "jucequorvellib/src/Preset/IPresetBrowserController.h"
#include "jucequorvellib/src/Preset/IPresetParamWrapper.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "jucequorvellib/src/Preset/PresetFolders.h"
#include "jucequorvellib/src/Preset/PresetBundle.h"
#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/PresetLoader.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

struct ValidationIssueList;

struct SaveCheckResult
{
    bool mOk = true;
    std::string mTitle;
    std::string mMessage;
};

class IPresetManager
{
public:
    class IListener
    {
    public:
        explicit IListener(IPresetManager& manager);
        virtual ~IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;

        virtual void OnPresetManagerChanged() = 0;
        virtual void OnCurrentPresetChanged() = 0;
        virtual void OnPresetListChanged() {}
        virtual void OnEditedPartChanged(const PresetDataId&, unsigned /*slot*/, int /*part*/) {}

    private:
        IPresetManager& mManager;
    };

    // Preset event kinds.
    enum MessageKind : int
    {
        eEditedPartChanged = 0,
        eCurrentPresetChanged = 1,
        ePresetManagerChanged = 2,
    };

    // Carries events to the message thread.
    class IMessagePoster
    {
    public:
        virtual ~IMessagePoster() = default;
        virtual void Post(int kind) = 0;
        // The manager is going away: nothing may reach it any more.
        virtual void OnManagerDestroyed() {}
    };

    // Takes over the loader; it may be null (RequestPresetLoad then fails).
    explicit IPresetManager(std::unique_ptr<PresetLoader> loader = nullptr);
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- virtual table ------------------------------------------------------------------------
    virtual bool IsPresetWritable(const PresetDataId& record) const;
    virtual void SendUsageEvent(const std::string& category, const std::string& event, const std::string& data);
    virtual bool IsFactoryEditingEnabled() const { return false; }
    virtual void SetFactoryEditingEnabled(bool) {}
    virtual bool IsSoundDesignMode() const { return false; }
    virtual bool IsValidatorMode() const { return false; }
    virtual void SetPresetLoadingState(bool /*loading*/, int /*slot*/) {}
    virtual void UpdateSlotModeParameter(unsigned /*slot*/) {}
    virtual bool RequestPresetLoad(const PresetLoader::PresetToLoadInfo& info);
    virtual void SetCurrentPreset(const PresetData& preset, const std::string& path, unsigned slot);
    virtual void SetCurrentPresetFavorite(bool favorite) { mCurrentPreset.mId.mIsFavorite = favorite; }
    virtual void ClearCurrentPresetComment() { mCurrentPreset.mId.mComment.clear(); }
    virtual void SelectEditedPart(unsigned slot, unsigned part);
    virtual bool LoadPreset(PresetData& preset, const PresetLoader::PresetToLoadInfo& request);
    virtual bool SaveCurrentPresetToFile(const PresetData& identitySource, unsigned slot, bool makeCurrent);
    virtual std::string GetSlotInstrumentName(unsigned slot) const;
    virtual bool ConvertSingleOnSlot1ToMulti();
    virtual bool ConvertMultiToSingleByRemovingSlot(unsigned slot);
    virtual void SetActiveSlot(int slot) { mActiveSlot = slot; }
    virtual PresetData CreateDefaultPreset() const { return PresetData(); }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual PresetData GetCurrentState() { return GetCurrentSlotState(0); }
    virtual PresetData GetCurrentSlotState(unsigned slot);
    virtual bool SaveCurrentStateToTmp(std::string& outPath);
    virtual bool SaveSlotStateToTmp(std::string& outPath, unsigned slot);
    virtual bool ExtractSlotToTmp(std::string& outPath, unsigned slot, const std::string& source, int option);
    virtual bool SavePresetToTmp(std::string& outPath, const PresetData& preset);
    virtual void GetFilesToExport(PresetData&, std::vector<FileToExport>&, bool /*fullExport*/) {}
    virtual void PrepareFilesToImport(PresetData&, std::vector<FileToImport>&, bool) {}
    virtual std::string GetParameterNameById(unsigned id) const;
    virtual std::string GetParameterDisplayNameById(unsigned id) const;
    virtual std::vector<unsigned> GetSlotParameterIds(unsigned slot) const;
    virtual std::pair<std::string, std::string> GetParameterValueText(const std::string& name, float value) const;
    virtual std::string GetParameterDisplayName(const std::string& name) const { return name; }
    virtual std::vector<unsigned> ResetSlotParameterState(unsigned slot);
    virtual IUndoSystem* GetUndoSystem() const { return nullptr; }
    virtual void BeginPresetUndoableChange(unsigned /*slot*/) {}
    virtual void CommitPresetUndoableChange() {}
    virtual void EndPresetUndoableChange() {}
    // Services of the plug-in controller reached through the manager; the base never calls them.
    virtual bool SendPresetToHardware(const PresetData&, int /*device*/) { return false; }
    virtual bool IsHardwareDeviceNumber(int) const { return false; }
    virtual void SetReservedParameter(unsigned /*slot*/, int /*index*/, float) {}
    virtual float GetReservedParameter(unsigned /*slot*/, int /*index*/) const { return 0.0f; }
    virtual void SetSlotFloatValue(unsigned /*slot*/, const std::string&, float) {}
    virtual float GetSlotFloatValue(unsigned /*slot*/, const std::string&) const { return 0.0f; }
    virtual void SetSlotTextValue(unsigned /*slot*/, const std::string&, const std::string&) {}
    virtual std::string GetSlotTextValue(unsigned /*slot*/, const std::string&) const { return {}; }
    virtual bool IsControllerPresetLoading() const { return false; }
    virtual bool IsLoadingInBackground() const { return false; }
    virtual bool CanLoadPresets() const { return true; }
    virtual bool GetManagerFlag() const { return mManagerFlag; }
    virtual void SetManagerFlag(bool value) { mManagerFlag = value; }
    virtual void SendUsageEvent(const std::string& category, const std::string& event, const std::string& content,
                                bool flag);
    virtual void* GetControllerInterface(int /*which*/) const { return nullptr; }

    // ---- shared logic ----------------------------------------------------------------------------
    void PostPresetMessage(int kind);
    // Delivers one event to every listener on the calling thread (the poster calls it on the
    // message thread). Unknown kinds are ignored.
    void DeliverPresetMessage(int kind);
    void NotifyCurrentPresetChanged();
    void SetMessagePoster(IMessagePoster* poster) { mMessagePoster = poster; }

    IPresetBrowserController& GetPresetBrowserController() const;
    void SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> controller);
    IPresetParamWrapper& GetPresetParamWrapper() const;
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);

    const PresetData& GetCurrentPreset() const { return mCurrentPreset; }
    const std::string& GetCurrentPresetPath() const { return mCurrentPresetPath; }
    bool IsCurrentPresetModified() const { return mModified; }
    void MarkEditedPart(unsigned slot);
    const PresetDataId& GetEditedId() const { return mEditedId; }
    unsigned GetEditedSlot() const { return mEditedSlot; }
    int GetEditedPart() const { return mEditedPart; }

    void SetPresetsRoot(const std::string& root) { mPresetsRoot = root; }
    const std::string& GetPresetsRoot() const { return mPresetsRoot; }
    // The browser's folder when there is a browser, else GetPresetsFolder.
    std::string GetPresetFolder() const;
    void SetRefreshSuppressed(bool suppressed) { mRefreshSuppressed = suppressed; }
    bool IsRefreshSuppressed() const { return mRefreshSuppressed; }
    // Raised by preset widgets while they make the browser rebuild its list.
    void SetRefreshInProgress(bool inProgress) { mRefreshInProgress = inProgress; }
    bool IsRefreshInProgress() const { return mRefreshInProgress; }
    // Raised by the plug-in while it applies an undo or redo of a preset change.
    void SetUndoInProgress(bool inProgress) { mUndoInProgress = inProgress; }
    bool IsUndoInProgress() const { return mUndoInProgress; }

    // Makes the current preset a preset of the multi-slot host hostId holding identity as its
    // first part; for any other host only the identity is taken over.
    void WrapCurrentPresetInHost(const PresetDataId& identity, unsigned hostId);

    PresetData BuildPresetFromParameters(IPresetParamWrapper& wrapper, unsigned slot, int flag) const;
    static void RefreshInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset);

    // Multi-part editing of the active slot. A part list that the current preset lacks counts as
    // empty; the preset-loading state is switched off again whatever happens.
    void LoadPresetIntoPart(const PresetDataId& source, int sourcePart, unsigned destinationPart);
    bool CopySlotState(IPresetParamWrapper& wrapper, unsigned sourcePart, unsigned targetPart, unsigned slot,
                       int option);
    PresetData ReadSlotParameters(IPresetParamWrapper& wrapper, unsigned part, unsigned slot) const;
    int GetActiveSlot() const { return mActiveSlot; }
    std::pair<std::string, bool> SavePresetFileAndUpdatePresetList(const PresetData& preset, unsigned slot,
                                                                   bool keepVersions, bool refreshOption);

    // Bundles. Bank images live in the pack image folder; additional files land in the user tree.
    ExportResult Export(const std::filesystem::path& destination, std::vector<PresetData> presets) const;
    bool Import(const std::filesystem::path& bundle, std::vector<PresetData>& presets,
                std::vector<PresetDataId>& failed);
    void AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions);
    void SetBundleFolders(BundleFolders folders) { mBundleFolders = std::move(folders); }
    const BundleFolders& GetBundleFolders() const { return mBundleFolders; }

protected:
    // The record of the active slot and its part list (see the multi-part editing operations).
    PresetDataId& ActiveRecord();
    std::vector<PresetDataId>& ActivePartList();

    std::set<IListener*> mListeners;
    IMessagePoster* mMessagePoster = nullptr;
    std::string mPresetsRoot = "./";
    std::unique_ptr<IPresetBrowserController> mBrowserController;
    std::unique_ptr<PresetLoader> mLoader;
    PresetData mCurrentPreset;
    bool mModified = false;
    std::string mCurrentPresetPath;
    unsigned mCurrentSlot = 0;
    int mActiveSlot = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    bool mRefreshInProgress = false;
    bool mRefreshSuppressed = false;
    PresetDataId mEditedId;
    unsigned mEditedSlot = 0;
    int mEditedPart = -1;
    bool mManagerFlag = false;
    bool mUndoInProgress = false;
    BundleFolders mBundleFolders;
};

// The checks of the save dialog, first failure first: missing names and type, the reserved bank
// name (unless factory editing), then the name rules for the bank and the preset.
SaveCheckResult ValidatePresetForSave(const IPresetManager& manager, const PresetDataId& record);
// Adds the sound-design issues of a preset's name (length, name rules, characters) and of the
// name of its file on disk.
void CheckPresetNameRules(const PresetData& preset, ValidationIssueList& issues, const std::string& diskName,
                          bool checkLength);
bool DoesPresetFileExist(const IPresetManager& manager, const PresetDataId& record);
// False for instrument 0 and for a preset that needs a newer (major, minor) version of an
// installed instrument than the wrapper reports; an instrument that is not installed passes.
bool IsPresetVersionSupported(const IPresetManager& manager, const PresetData& preset, unsigned instrumentId);
// Writes the preset at <folder>/<Factory or User>/<pack>/<name>; false (logged) without a pack or
// a name, or with one that is not a plain file name.
bool SaveToFile(PresetData& preset, const std::filesystem::path& folder);
// Writes the preset at path; false (logged) without a pack or a name, or an empty path.
bool SaveToFileFromFullPath(PresetData& preset, const std::string& path);
// The variation index a save stores: the variation parameter's value scaled to the instrument's
// variation list (0 without one); instrument 7 is a multi exactly when it is not the first.
void AssignVariationIndex(PresetData& preset);
// "Piano_12" gives "Piano"; "Piano_" and "Piano_1a" stay as they are.
std::string StripNumericSuffix(const std::string& text);
// The preset of a browser item, read with the fix-up; nothing without a browser or a file.
std::optional<PresetData> ReadPresetFromBrowser(const IPresetManager& manager, const PresetDataId& item);
// Number of parts of a multi-part instrument (0 for single-part ones, this instrument included).
unsigned GetInstrumentPartCount(unsigned instrumentId);
void ApplyPresetParameters(IPresetParamWrapper& wrapper, const std::vector<unsigned>& ids, PresetData& preset,
                           unsigned slot, int flag);
std::vector<unsigned> GetPartParameterIds(const IPresetParamWrapper& wrapper, int part, unsigned slot, int flag);

} // namespace Quorvel::JuceQuorvelLib
