#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/NameValidity.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kInfo = CLog::kInfo;
constexpr int kError = CLog::kError;

template <class... Parts>
void ManagerLog(int level, int line, const char* function, const Parts&... parts)
{
    CLog::Instance()->LogWithLocation(PresetLog::kCategory, level, "IPresetManager", line, function, parts...);
}

// <folder>/tmp[/<pack>]/<name> for a temporary copy; false (logged) for names that would leave it.
bool BuildTmpPresetPath(const std::string& folder, const PresetDataId& record, bool withPack,
                        std::filesystem::path& path)
{
    if (!IsPlainFileName(record.mName) || (withPack && !IsPlainFileName(record.mPackName)))
    {
        ManagerLog(kError, __LINE__, "BuildTmpPresetPath", "can not save a temporary copy of ",
                   PresetDataToString(record));
        return false;
    }
    path = std::filesystem::path(folder) / "tmp";
    if (withPack)
        path /= record.mPackName;
    path /= record.mName;
    return true;
}

} // namespace

// ---- listeners and events ----------------------------------------------------------------------

IPresetManager::IListener::IListener(IPresetManager& manager) : mManager(manager)
{
    mManager.mListeners.insert(this);
}

IPresetManager::IListener::~IListener() { mManager.mListeners.erase(this); }

IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader) : mLoader(std::move(loader)) {}

IPresetManager::~IPresetManager()
{
    if (mMessagePoster != nullptr)
        mMessagePoster->OnManagerDestroyed();
}

void IPresetManager::PostPresetMessage(int kind)
{
    if (mMessagePoster != nullptr)
        mMessagePoster->Post(kind);
    else
        DeliverPresetMessage(kind);
}

void IPresetManager::DeliverPresetMessage(int kind)
{
    switch (kind)
    {
    case eEditedPartChanged:
        for (IListener* listener : mListeners)
            listener->OnEditedPartChanged(mEditedId, mEditedSlot, mEditedPart);
        break;
    case eCurrentPresetChanged:
        for (IListener* listener : mListeners)
            listener->OnCurrentPresetChanged();
        break;
    case ePresetManagerChanged:
        for (IListener* listener : mListeners)
            listener->OnPresetManagerChanged();
        break;
    default:
        break;
    }
}

void IPresetManager::NotifyCurrentPresetChanged()
{
    for (IListener* listener : mListeners)
        listener->OnCurrentPresetChanged();
}

// ---- collaborators -----------------------------------------------------------------------------

IPresetBrowserController& IPresetManager::GetPresetBrowserController() const
{
    if (!mBrowserController)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *mBrowserController;
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> controller)
{
    mBrowserController = std::move(controller);
}

IPresetParamWrapper& IPresetManager::GetPresetParamWrapper() const
{
    if (!mPresetParamWrapper)
        throw CException("You need to define a mPresetParamWrapper to use this function ",
                         "jucequorvellib/src/Preset/IPresetManager", 429);
    return *mPresetParamWrapper;
}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
}

// ---- defaults ------------------------------------------------------------------------------------

bool IPresetManager::IsPresetWritable(const PresetDataId& record) const
{
    return !record.mIsFactory || IsFactoryEditingEnabled();
}

void IPresetManager::SendUsageEvent(const std::string&, const std::string&, const std::string&) {}

void IPresetManager::SendUsageEvent(const std::string&, const std::string&, const std::string&, bool) {}

bool IPresetManager::RequestPresetLoad(const PresetLoader::PresetToLoadInfo& info)
{
    return mLoader != nullptr && mLoader->Load(info);
}

std::string IPresetManager::GetSlotInstrumentName(unsigned) const
{
    return GetInstrumentName(kHarloweInstrumentId, true);
}

std::string IPresetManager::GetParameterNameById(unsigned id) const
{
    return mPresetParamWrapper ? mPresetParamWrapper->GetDescriptorName(id) : std::string();
}

std::string IPresetManager::GetParameterDisplayNameById(unsigned id) const
{
    return mPresetParamWrapper ? mPresetParamWrapper->GetDescriptorDisplayName(id) : std::string();
}

std::vector<unsigned> IPresetManager::GetSlotParameterIds(unsigned slot) const
{
    return GetPresetParamWrapper().GetSlotParameterIds(slot, 0);
}

std::pair<std::string, std::string> IPresetManager::GetParameterValueText(const std::string& name, float value) const
{
    return {name, std::to_string(value)};
}

std::vector<unsigned> IPresetManager::ResetSlotParameterState(unsigned slot)
{
    IPresetParamWrapper& wrapper = GetPresetParamWrapper();
    wrapper.ResetEditState();
    return wrapper.GetSlotParameterIds(slot, 0);
}

// ---- the current preset ----------------------------------------------------------------------------

void IPresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, unsigned slot)
{
    mCurrentSlot = slot;
    mCurrentPresetPath = path;
    if (path.empty())
    {
        const std::filesystem::path folder =
            std::filesystem::path(GetPresetFolder()) / GetInstrumentName(preset.mId.mInstrumentId, true);
        mCurrentPresetPath = PresetData::BuildPresetPath(preset.mId, folder, preset.mId.mIsFactory).string();
        ManagerLog(kInfo, __LINE__, "SetCurrentPreset", "SetCurrentPreset -> Got an empty path, set path to ",
                   PresetLog::Quoted(mCurrentPresetPath));
    }
    if (slot == 0)
    {
        mCurrentPreset = preset;
        mCurrentPreset.mNestedSlotIds.resize(mCurrentPreset.mSlotIds.size());
        mModified = false;
    }
    else if (preset.mId.mMode != PresetDataId::eMode_Single)
    {
        if (mCurrentPreset.mSlotIds.empty())
            ConvertPresetToPlexaroSlot(mCurrentPreset, slot, preset.mId.mMode);
        mCurrentPreset.mNestedSlotIds.resize(mCurrentPreset.mSlotIds.size());
        RemoveSlot(mCurrentPreset, slot);
        const size_t index = slot - 1;
        // Only records both sides hold are copied: a given preset with fewer slot records than
        // the current one must not be read past its end, nor the current one written past its.
        if (index < preset.mSlotIds.size() && index < mCurrentPreset.mSlotIds.size())
            mCurrentPreset.mSlotIds[index] = preset.mSlotIds[index];
        if (index < preset.mNestedSlotIds.size() && index < mCurrentPreset.mNestedSlotIds.size())
            mCurrentPreset.mNestedSlotIds[index] = preset.mNestedSlotIds[index];
        if ((slot == 1 || slot == 2) && index < mCurrentPreset.mSlotIds.size())
        {
            const PresetDataId& record = mCurrentPreset.mSlotIds[index];
            (slot == 1 ? mCurrentPreset.mId.mInstrumentPart1 : mCurrentPreset.mId.mInstrumentPart2) =
                record.mInstrumentId;
            (slot == 1 ? mCurrentPreset.mId.mInstrumentPart1VariationIdx
                       : mCurrentPreset.mId.mInstrumentPart2VariationIdx) = record.mVariationIdx;
            if (record.mInstrumentId == 0)
                mCurrentPreset.mId.mMode = PresetDataId::eMode_Multi;
        }
        for (const auto& [name, value] : preset.mParameters)
            mCurrentPreset.mParameters[name] = value;
        for (const auto& [name, value] : preset.mData)
            mCurrentPreset.mData[name] = value;
    }
    else
    {
        mCurrentPreset = preset;
        mModified = false;
    }
    if (mPresetParamWrapper)
        RefreshInstrumentVersions(*mPresetParamWrapper, mCurrentPreset);
    PostPresetMessage(eCurrentPresetChanged);
}

void IPresetManager::SelectEditedPart(unsigned slot, unsigned part)
{
    mModified = true;
    int editedPart = static_cast<int>(part);
    const PresetDataId* chosen = nullptr;
    if (slot != 0)
    {
        if (slot - 1 >= mCurrentPreset.mSlotIds.size())
            return;
        chosen = &mCurrentPreset.mSlotIds[slot - 1];
        if (chosen->mMode == PresetDataId::eMode_Multi && slot - 1 < mCurrentPreset.mNestedSlotIds.size() &&
            part < mCurrentPreset.mNestedSlotIds[slot - 1].size())
            chosen = &mCurrentPreset.mNestedSlotIds[slot - 1][part];
        else
            editedPart = -1;
    }
    else
    {
        chosen = &mCurrentPreset.mId;
        if (chosen->mMode == PresetDataId::eMode_Multi && part < mCurrentPreset.mSlotIds.size())
            chosen = &mCurrentPreset.mSlotIds[part];
        else
            editedPart = -1;
    }
    if (mListeners.empty())
        return;
    mEditedId = *chosen;
    mEditedSlot = slot;
    mEditedPart = editedPart;
    PostPresetMessage(eEditedPartChanged);
}

void IPresetManager::MarkEditedPart(unsigned slot)
{
    mModified = true;
    if (mListeners.empty())
        return;
    mEditedId = mCurrentPreset.mId;
    mEditedSlot = slot;
    mEditedPart = -1;
    PostPresetMessage(eEditedPartChanged);
}

bool IPresetManager::LoadPreset(PresetData& preset, const PresetLoader::PresetToLoadInfo& request)
{
    IPresetParamWrapper& wrapper = GetPresetParamWrapper();
    if (mLoader == nullptr ||
        !mLoader->LoadPreset(preset, request.mSlot, wrapper, IsLoadingInBackground(), request.mOption))
        return false;
    SetCurrentPreset(preset, request.mPath, request.mSlot);
    if (mBrowserController)
        mBrowserController->OnPresetLoaded(preset);
    return true;
}

PresetData IPresetManager::BuildPresetFromParameters(IPresetParamWrapper& wrapper, unsigned slot, int flag) const
{
    PresetData copy = mCurrentPreset;
    wrapper.TransferSlotState(copy, slot, flag);
    for (const unsigned id : wrapper.GetSlotParameterIds(slot, flag))
        wrapper.SaveParameterToPreset(copy, id, flag);
    return copy;
}

PresetData IPresetManager::GetCurrentSlotState(unsigned slot)
{
    IPresetParamWrapper& wrapper = GetPresetParamWrapper();
    wrapper.PrepareParameterRead();
    return BuildPresetFromParameters(wrapper, slot, 0);
}

void IPresetManager::RefreshInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset)
{
    preset.mId.mVersion = wrapper.GetInstrumentVersion(preset.mId.mInstrumentId);
    for (size_t k = 0; k < preset.mSlotIds.size(); ++k)
    {
        PresetDataId& record = preset.mSlotIds[k];
        record.mVersion = wrapper.GetInstrumentVersion(record.mInstrumentId);
        if (k == 0)
            preset.mId.mInstVersionPart1 = record.mVersion;
        else if (k == 1)
            preset.mId.mInstVersionPart2 = record.mVersion;
    }
    for (auto& list : preset.mNestedSlotIds)
        for (PresetDataId& record : list)
            record.mVersion = wrapper.GetInstrumentVersion(record.mInstrumentId);
}

// ---- saving ----------------------------------------------------------------------------------------

bool IPresetManager::SaveCurrentPresetToFile(const PresetData& identitySource, unsigned slot, bool makeCurrent)
{
    IPresetParamWrapper& wrapper = GetPresetParamWrapper();
    wrapper.PrepareParameterRead();
    PresetData preset = BuildPresetFromParameters(wrapper, slot, 0);
    preset.mId = identitySource.mId;
    if (mBrowserController)
        mBrowserController->OnPresetAboutToBeSaved(preset);
    if (!IsFactoryEditingEnabled())
        preset.mId.mArtist.clear();
    preset.mSlotIds = identitySource.mSlotIds;
    preset.mNestedSlotIds = identitySource.mNestedSlotIds;
    const auto [path, ok] = SavePresetFileAndUpdatePresetList(preset, slot, false, makeCurrent);
    if (ok && makeCurrent)
    {
        const PresetDataId& current = mCurrentPreset.mId;
        const bool same = preset.mId.mName == current.mName && preset.mId.mPackName == current.mPackName &&
                          preset.mId.mInstrumentId == current.mInstrumentId;
        if (!same)
            BeginPresetUndoableChange(0);
        SetCurrentPreset(preset, path, slot);
        if (!same)
            CommitPresetUndoableChange();
    }
    return ok;
}

std::pair<std::string, bool> IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset,
                                                                               unsigned slot, bool keepVersions,
                                                                               bool refreshOption)
{
    PresetData copy = preset;
    copy.mId.mIsFactory = IsFactoryEditingEnabled();
    if (slot != 0)
        ConvertPlexaroSlotToPluginSingle(copy, slot, false);
    AssignVariationIndex(copy);
    FillSlotInstrumentInfo(copy);
    if (!keepVersions)
        RefreshInstrumentVersions(GetPresetParamWrapper(), copy);

    std::string path;
    bool saved = false;
    if (copy.mId.mPlaylistPreset != 0)
    {
        // A preset kept in a playlist is saved over the playlist's selected entry.
        if (mBrowserController)
            path = mBrowserController->GetSelectedPlaylistEntryPath();
        saved = SaveToFileFromFullPath(copy, path);
    }
    else
    {
        const std::filesystem::path folder =
            std::filesystem::path(mPresetsRoot) / GetInstrumentName(copy.mId.mInstrumentId, true);
        saved = SaveToFile(copy, folder);
        if (saved)
            path = PresetData::BuildPresetPath(copy.mId, folder, copy.mId.mIsFactory).string();
    }
    if (!saved)
    {
        ManagerLog(kError, __LINE__, "SavePresetFileAndUpdatePresetList", "could not save to file ",
                   PresetDataToString(copy.mId));
        mRefreshSuppressed = false;
        return {std::string(), false};
    }
    if (mBrowserController)
    {
        mBrowserController->OnPresetSaved(copy, path);
        if (!mRefreshSuppressed)
        {
            mBrowserController->UpdateSmartFilledControllers(true);
            mBrowserController->RefreshPresetList(refreshOption);
        }
    }
    mRefreshSuppressed = false;
    return {path, true};
}

bool IPresetManager::SaveCurrentStateToTmp(std::string& outPath)
{
    PresetData preset = BuildPresetFromParameters(GetPresetParamWrapper(), 0, 0);
    std::filesystem::path path;
    if (!BuildTmpPresetPath(GetPresetFolder(), preset.mId, false, path))
        return false;
    std::filesystem::create_directories(path.parent_path());
    outPath = path.string();
    return WritePresetFile(path, preset);
}

bool IPresetManager::SaveSlotStateToTmp(std::string& outPath, unsigned slot)
{
    PresetData preset = BuildPresetFromParameters(GetPresetParamWrapper(), slot, 0);
    ConvertPlexaroSlotToPluginSingle(preset, slot, false);
    std::filesystem::path path;
    if (!BuildTmpPresetPath(GetPresetFolder(), preset.mId, false, path))
        return false;
    std::filesystem::create_directories(path.parent_path());
    outPath = path.string();
    return WritePresetFile(path, preset);
}

bool IPresetManager::ExtractSlotToTmp(std::string& outPath, unsigned slot, const std::string& source, int option)
{
    PresetData preset;
    if (!ReadPresetFile(source, preset, kCheckAgainstFileSystem | kPostLoadFixUp))
        return false;
    ConvertPlexaroSlotToPluginSingle(preset, slot, option != 0);
    return SavePresetToTmp(outPath, preset);
}

bool IPresetManager::SavePresetToTmp(std::string& outPath, const PresetData& preset)
{
    std::filesystem::path path;
    if (!BuildTmpPresetPath(GetPresetFolder(), preset.mId, true, path))
        return false;
    std::filesystem::create_directories(path.parent_path());
    outPath = path.string();
    PresetData copy = preset;
    return WritePresetFile(path, copy);
}

std::string IPresetManager::GetPresetFolder() const
{
    if (mBrowserController)
    {
        const std::string database = mBrowserController->GetDatabasePath();
        if (!database.empty())
            return std::filesystem::path(database).parent_path().string();
    }
    return GetPresetsFolder();
}

void IPresetManager::WrapCurrentPresetInHost(const PresetDataId& identity, unsigned hostId)
{
    PresetDataId& id = mCurrentPreset.mId;
    id = identity;
    if (!IsMultiSlotHost(hostId))
        return;
    const uint32_t previous = id.mInstrumentId;
    if (!IsMultiSlotHost(previous))
        id.mMode = PresetDataId::eMode_Single;
    id.mInstrumentPart1 = previous;
    id.mInstVersionPart1 = id.mVersion;
    id.mInstrumentId = hostId;
    id.mVersion = id.mPlexaroVersionLast;
    if (id.mMode != PresetDataId::eMode_Single)
        return;
    mCurrentPreset.mSlotIds = {identity, PresetDataId()};
    // Every slot record has its part list, as a preset made current has.
    mCurrentPreset.mNestedSlotIds.resize(mCurrentPreset.mSlotIds.size());
}

// ---- bundles -----------------------------------------------------------------------------------------

ExportResult IPresetManager::Export(const std::filesystem::path& destination, std::vector<PresetData> presets) const
{
    if (mPresetParamWrapper)
    {
        mPresetParamWrapper->PrepareParameterRead();
        const PresetDataId& current = mCurrentPreset.mId;
        const auto edited = std::find_if(presets.begin(), presets.end(), [&](const PresetData& preset) {
            return preset.mId.mPackName == current.mPackName && preset.mId.mName == current.mName;
        });
        if (edited != presets.end())
            *edited = BuildPresetFromParameters(*mPresetParamWrapper, 0, 0);
    }
    auto* self = const_cast<IPresetManager*>(this); // the hook is the manager's own, non-const
    const ExportHook hook = [self](PresetData& preset, std::vector<FileToExport>& files) {
        self->GetFilesToExport(preset, files, false);
    };
    return JuceQuorvelLib::Export(destination, std::move(presets), hook, mBundleFolders.mPackImages);
}

bool IPresetManager::Import(const std::filesystem::path& bundle, std::vector<PresetData>& presets,
                            std::vector<PresetDataId>& failed)
{
    const ImportHook hook = [this](PresetData& preset, std::vector<FileToImport>& files) {
        PrepareFilesToImport(preset, files, false);
    };
    const bool ok = JuceQuorvelLib::Import(bundle, presets, failed, hook, mBundleFolders);
    if (ok)
        AddPresetsToDataBase(presets, true);
    return ok;
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions)
{
    if (presets.empty())
        return;
    std::string bank = presets.front().mId.mPackName;
    if (mBrowserController &&
        std::any_of(presets.begin(), presets.end(),
                    [&](const PresetData& p) { return mBrowserController->CountPresetsNamed(p.mId, false) > 0; }))
    {
        const std::string base = StripNumericSuffix(bank);
        for (int n = 1; mBrowserController->PackExists(bank); ++n)
        {
            const std::string suffix = "_" + std::to_string(n);
            bank = CutToBytes(base, kMaxBankNameBytes - suffix.size()) + suffix;
        }
    }
    try
    {
        const std::filesystem::path waiting = mBundleFolders.mPackImages / kBankImageKey;
        if (IsPlainFileName(bank) && std::filesystem::exists(waiting))
            std::filesystem::rename(waiting, mBundleFolders.mPackImages / (bank + ".png"));
    }
    catch (const std::exception& e)
    {
        ManagerLog(kError, __LINE__, "AddPresetsToDataBase", "could not rename bank png file to ", bank, ".png ",
                   e.what());
    }
    for (PresetData& preset : presets)
    {
        preset.mId.mPackName = bank;
        if (mBrowserController && mBrowserController->CountPresetsNamed(preset.mId, true) > 0)
        {
            const std::string base = StripNumericSuffix(preset.mId.mName);
            for (int n = 1; mBrowserController && !mBrowserController->GetPresetPathFromName(preset.mId.mName).empty();
                 ++n)
                preset.mId.mName = base + "_" + std::to_string(n);
        }
        preset.mId.mIsFactory = false;
        mRefreshSuppressed = true;
        if (!SavePresetFileAndUpdatePresetList(preset, 0, keepVersions, false).second)
            ManagerLog(kError, __LINE__, "AddPresetsToDataBase", "Import : could not save to file ",
                       PresetDataToString(preset.mId));
    }
    mRefreshSuppressed = false;
    if (mBrowserController)
        mBrowserController->UpdateSmartFilledControllers(true);
}

// ---- free functions -----------------------------------------------------------------------------------

bool SaveToFile(PresetData& preset, const std::filesystem::path& folder)
{
    const PresetDataId& id = preset.mId;
    if (id.mName.empty() || id.mPackName.empty())
    {
        PRESET_LOG_LOCATED(kError, "SaveToFile", "can not save a preset that has no pack nor preset name : ",
                           PresetDataToString(id));
        return false;
    }
    // Names come from files and hosts too: one that holds a separator would write outside its bank.
    if (!IsPlainFileName(id.mName) || !IsPlainFileName(id.mPackName))
    {
        PRESET_LOG_LOCATED(kError, "SaveToFile", "can not save a preset whose pack or name is not a file name : ",
                           PresetDataToString(id));
        return false;
    }
    return WritePresetFile(PresetData::BuildPresetPath(id, folder, id.mIsFactory), preset);
}

bool SaveToFileFromFullPath(PresetData& preset, const std::string& path)
{
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        PRESET_LOG_LOCATED(kError, "SaveToFileFromFullPath", "can not save a preset that has no pack nor preset name : ",
                           PresetDataToString(preset.mId));
        return false;
    }
    if (path.empty())
    {
        PRESET_LOG_LOCATED(kError, "SaveToFileFromFullPath", "can not save a preset with an empty path");
        return false;
    }
    return WritePresetFile(path, preset);
}

void AssignVariationIndex(PresetData& preset)
{
    PresetDataId& id = preset.mId;
    id.mVariationIdx = 0;
    if (const InstrumentVariations* variations = FindInstrumentVariations(static_cast<int>(id.mInstrumentId)))
    {
        const auto value = preset.mParameters.find(variations->paramName);
        if (value != preset.mParameters.end())
            id.mVariationIdx = VariationIndexFromValue(value->second, variations->variationNames.size());
    }
    if (id.mInstrumentId == 7)
        id.mMode = id.mVariationIdx != 0 ? PresetDataId::eMode_Multi : PresetDataId::eMode_Single;
}

std::string StripNumericSuffix(const std::string& text)
{
    const auto underscore = text.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == text.size())
        return text;
    for (size_t k = underscore + 1; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return text;
    return text.substr(0, underscore);
}

} // namespace Quorvel::JuceQuorvelLib
