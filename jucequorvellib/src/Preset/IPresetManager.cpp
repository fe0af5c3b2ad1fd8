#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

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

std::string ParentFolder(std::string folder)
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

} // namespace

// ---- listeners and events ----------------------------------------------------------------------

IPresetManager::IListener::IListener(IPresetManager& manager) : mManager(manager)
{
    mManager.mListeners.insert(this);
}

IPresetManager::IListener::~IListener() { mManager.mListeners.erase(this); }

IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader) : mLoader(std::move(loader)) {}

IPresetManager::~IPresetManager() = default;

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
    FillSlotInstrumentInfo(copy);
    if (!keepVersions)
        RefreshInstrumentVersions(GetPresetParamWrapper(), copy);

    const std::filesystem::path folder =
        std::filesystem::path(mPresetsRoot) / GetInstrumentName(copy.mId.mInstrumentId, true);
    const std::filesystem::path path = PresetData::BuildPresetPath(copy.mId, folder, copy.mId.mIsFactory);
    if (copy.mId.mName.empty() || copy.mId.mPackName.empty() || !WritePresetFile(path, copy))
    {
        ManagerLog(kError, __LINE__, "SavePresetFileAndUpdatePresetList", "could not save to file ",
                   PresetDataToString(copy.mId));
        mRefreshSuppressed = false;
        return {std::string(), false};
    }
    if (mBrowserController)
    {
        mBrowserController->OnPresetSaved(copy, path.string());
        if (!mRefreshSuppressed)
        {
            mBrowserController->UpdateSmartFilledControllers(true);
            mBrowserController->RefreshPresetList(refreshOption);
        }
    }
    mRefreshSuppressed = false;
    return {path.string(), true};
}

bool IPresetManager::SaveCurrentStateToTmp(std::string& outPath)
{
    PresetData preset = BuildPresetFromParameters(GetPresetParamWrapper(), 0, 0);
    const std::filesystem::path path = std::filesystem::path(GetPresetFolder()) / "tmp" / preset.mId.mName;
    std::filesystem::create_directories(path.parent_path());
    outPath = path.string();
    return WritePresetFile(path, preset);
}

bool IPresetManager::SaveSlotStateToTmp(std::string& outPath, unsigned slot)
{
    PresetData preset = BuildPresetFromParameters(GetPresetParamWrapper(), slot, 0);
    ConvertPlexaroSlotToPluginSingle(preset, slot, false);
    const std::filesystem::path path = std::filesystem::path(GetPresetFolder()) / "tmp" / preset.mId.mName;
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
    const std::filesystem::path path =
        std::filesystem::path(GetPresetFolder()) / "tmp" / preset.mId.mPackName / preset.mId.mName;
    std::filesystem::create_directories(path.parent_path());
    outPath = path.string();
    PresetData copy = preset;
    return WritePresetFile(path, copy);
}

std::string IPresetManager::GetPresetFolder() const { return GetPresetsFolder(); }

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
        if (std::filesystem::exists(waiting))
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

std::string GetPresetsFolder()
{
    Resources& resources = *Resources::Instance();
    const std::string candidate = ParentFolder(resources.GetResourcesFolder()) + "/preset";
    std::string folder = candidate;
    std::error_code error;
    if (!std::filesystem::is_directory(candidate, error))
    {
        const std::string shared = resources.GetProgramDataFolder() + "/Quorvel/Presets";
        if (std::filesystem::is_directory(shared, error))
            folder = shared;
        else
            std::filesystem::create_directories(candidate, error);
    }
    CLog::Instance()->Log("description", kInfo, "[CONF] Presets located on ", folder);
    return folder;
}

SaveCheckResult ValidatePresetForSave(const IPresetManager& manager, const PresetDataId& record)
{
    if (record.mName.empty())
        return {false, "Missing information", "Preset's name is mandatory"};
    if (record.mSoundDesigner.empty())
        return {false, "Missing information", "Author's name is mandatory"};
    if (record.mPackName.empty())
        return {false, "Missing information", "Bank's name is mandatory"};
    if (record.mType.empty())
        return {false, "Missing information", "Type's name is mandatory"};
    if (!manager.IsFactoryEditingEnabled())
    {
        std::string lower = record.mPackName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "factory")
            return {false, "Reserved bank name", record.mPackName + " is a reserved bank name"};
    }
    return {};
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
