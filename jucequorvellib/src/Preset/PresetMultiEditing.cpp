// The preset manager's operations that change the shape of the current preset while the plug-in
// runs: single to multi and back, on the whole preset or on the active slot, and loading one part
// of a stored preset into a part of the active slot.
#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

// Switches the preset-loading state on for its scope and off again, also when the load throws.
class PresetLoadingScope
{
public:
    PresetLoadingScope(IPresetManager& manager, int slot) : mManager(manager), mSlot(slot)
    {
        mManager.SetPresetLoadingState(true, mSlot);
    }
    ~PresetLoadingScope() { mManager.SetPresetLoadingState(false, mSlot); }
    PresetLoadingScope(const PresetLoadingScope&) = delete;
    PresetLoadingScope& operator=(const PresetLoadingScope&) = delete;

private:
    IPresetManager& mManager;
    int mSlot;
};

// Groups the changes of one operation into one undo step when the undo system can take a new
// transaction, and closes it again whatever happens. With presetChange the manager also records
// the preset state around it.
class UndoTransactionScope
{
public:
    UndoTransactionScope(IPresetManager& manager, const std::string& name, bool closeFlag, bool presetChange)
        : mManager(manager), mCloseFlag(closeFlag), mPresetChange(presetChange)
    {
        IUndoSystem* undo = mManager.GetUndoSystem();
        if (undo == nullptr || undo->IsTransactionOpen())
            return;
        if (mPresetChange)
            mManager.BeginPresetUndoableChange(0);
        undo->BeginTransaction(name, true);
        mUndo = undo;
    }
    ~UndoTransactionScope()
    {
        if (mUndo == nullptr)
            return;
        try
        {
            if (mPresetChange)
                mManager.EndPresetUndoableChange();
        }
        catch (const std::exception& e)
        {
            PresetLog::Plain(CLog::kError, "Could not close the preset undo step: ", e.what());
        }
        mUndo->EndTransaction(mCloseFlag);
    }
    UndoTransactionScope(const UndoTransactionScope&) = delete;
    UndoTransactionScope& operator=(const UndoTransactionScope&) = delete;

private:
    IPresetManager& mManager;
    IUndoSystem* mUndo = nullptr;
    bool mCloseFlag;
    bool mPresetChange;
};

template <class... Parts>
void ManagerLog(int level, int line, const char* function, const Parts&... parts)
{
    CLog::Instance()->LogWithLocation(PresetLog::kCategory, level, "IPresetManager", line, function, parts...);
}

} // namespace

PresetDataId& IPresetManager::ActiveRecord()
{
    const auto slot = static_cast<size_t>(mActiveSlot);
    if (IsMultiSlotHost(mCurrentPreset.mId.mInstrumentId) && mActiveSlot > 0 && slot <= mCurrentPreset.mSlotIds.size())
        return mCurrentPreset.mSlotIds[slot - 1];
    return mCurrentPreset.mId;
}

std::vector<PresetDataId>& IPresetManager::ActivePartList()
{
    const auto slot = static_cast<size_t>(mActiveSlot);
    if (IsMultiSlotHost(mCurrentPreset.mId.mInstrumentId) && mActiveSlot > 0 && slot <= mCurrentPreset.mSlotIds.size())
    {
        // A preset whose part lists are shorter than its slot records gets empty lists for the
        // missing slots rather than an access past the end.
        if (mCurrentPreset.mNestedSlotIds.size() < mCurrentPreset.mSlotIds.size())
            mCurrentPreset.mNestedSlotIds.resize(mCurrentPreset.mSlotIds.size());
        return mCurrentPreset.mNestedSlotIds[slot - 1];
    }
    return mCurrentPreset.mSlotIds;
}

bool IPresetManager::ConvertSingleOnSlot1ToMulti()
{
    PresetLog::Plain(CLog::kNotice, "Convert Single On Slot 1 To Multi ", PresetDataToString(mCurrentPreset.mId));
    SendUsageEvent("Multi", "Convert To Multi", std::string());
    PresetDataId& id = mCurrentPreset.mId;
    id.mMode = PresetDataId::eMode_Multi;
    id.mConvertedFromSingle = true;
    if ((id.mInstrumentId == 60 || id.mInstrumentId == 1) && id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0 &&
        !id.mIsTwoPartMulti)
        id.mIsTwoPartMulti = true;
    mModified = true;
    PostPresetMessage(eCurrentPresetChanged);
    return true;
}

bool IPresetManager::ConvertMultiToSingleByRemovingSlot(unsigned slot)
{
    PresetLog::Plain(CLog::kNotice, "Turn Multi to Single By removing slot ", slot);
    mCurrentPreset.mId.mMode = PresetDataId::eMode_Single;
    if (mCurrentPreset.mSlotIds.size() == 2)
        mCurrentPreset.mId.mName = mCurrentPreset.mSlotIds[slot == 2 ? 0 : 1].mName;
    PostPresetMessage(eCurrentPresetChanged);
    return true;
}

void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart)
{
    PresetDataId& record = ActiveRecord();
    ManagerLog(CLog::kError, __LINE__, "ConvertCurrentEditedPresetFromSingleToMulti", "Convert Single To Multi ",
               PresetDataToString(record));
    if (record.mMode == PresetDataId::eMode_Multi)
        return;
    UndoTransactionScope transaction(*this, "Convert to Multi", true, true);
    std::vector<PresetDataId>& parts = ActivePartList();
    const PresetDataId copy = record;
    parts.assign(GetInstrumentPartCount(copy.mInstrumentId), copy);
    if (mCurrentPreset.mNestedSlotIds.size() != mCurrentPreset.mSlotIds.size())
        mCurrentPreset.mNestedSlotIds.assign(mCurrentPreset.mSlotIds.size(), {});
    ActiveRecord().mMode = PresetDataId::eMode_Multi;
    if (copyFirstPart)
    {
        GetPresetParamWrapper().SetPartLoadContext();
        const size_t count = ActivePartList().size();
        for (size_t part = 1; count >= 2 && part < count; ++part)
        {
            PresetLoadingScope loading(*this, mActiveSlot);
            IPresetParamWrapper& wrapper = GetPresetParamWrapper();
            wrapper.SetPartLoadContext();
            CopySlotState(wrapper, 0, static_cast<unsigned>(part), static_cast<unsigned>(mActiveSlot), 0);
        }
    }
    UpdateSlotModeParameter(static_cast<unsigned>(mActiveSlot));
    PostPresetMessage(eCurrentPresetChanged);
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& record = ActiveRecord();
    ManagerLog(CLog::kError, __LINE__, "ConvertCurrentEditedPresetFromMultiToSingle", "Convert Multi To Single ",
               PresetDataToString(record));
    record.mMode = PresetDataId::eMode_Single;
    UpdateSlotModeParameter(static_cast<unsigned>(mActiveSlot));
    PostPresetMessage(eCurrentPresetChanged);
}

void IPresetManager::LoadPresetIntoPart(const PresetDataId& source, int sourcePart, unsigned destinationPart)
{
    UndoTransactionScope transaction(
        *this, "Single " + std::to_string(destinationPart + 1) + " Load : " + source.mName, false, false);
    PresetLoadingScope loading(*this, mActiveSlot);
    IPresetParamWrapper& wrapper = GetPresetParamWrapper();
    wrapper.SetPartLoadContext();
    std::optional<PresetData> preset = ReadPresetFromBrowser(*this, source);
    if (!preset)
        return;
    const auto slot = static_cast<unsigned>(mActiveSlot);
    ConvertPresetChildXToChildY(*preset, sourcePart == -1 ? 0 : sourcePart, static_cast<int>(destinationPart));
    ConvertPresetToPlexaroSlot(*preset, slot, PresetDataId::eMode_Part);
    const std::vector<unsigned> ids = GetPartParameterIds(wrapper, static_cast<int>(destinationPart), slot, 0);
    ApplyPresetParameters(wrapper, ids, *preset, slot, 0);
    for (const unsigned id : ids)
        wrapper.FinishParameterLoad(*preset, id, 0);
    std::vector<PresetDataId>& parts = ActivePartList();
    if (destinationPart < parts.size())
        parts[destinationPart] = source;
}

PresetData IPresetManager::ReadSlotParameters(IPresetParamWrapper& wrapper, unsigned part, unsigned slot) const
{
    PresetData preset = CreateDefaultPreset();
    for (const unsigned id : GetPartParameterIds(wrapper, static_cast<int>(part), slot, 0))
        wrapper.SaveParameterToPreset(preset, id, 0);
    return preset;
}

bool IPresetManager::CopySlotState(IPresetParamWrapper& wrapper, unsigned sourcePart, unsigned targetPart,
                                   unsigned slot, int option)
{
    PresetData preset = ReadSlotParameters(wrapper, sourcePart, slot);
    if (slot != 0)
    {
        preset.mId.mInstrumentId = kHarloweInstrumentId;
        preset.mSlotIds.clear();
        preset.mNestedSlotIds.clear();
        ConvertPlexaroSlotToPluginSingle(preset, slot, false);
    }
    const auto active = static_cast<size_t>(mActiveSlot);
    preset.mId = IsMultiSlotHost(mCurrentPreset.mId.mInstrumentId) && mActiveSlot > 0 &&
                         active <= mCurrentPreset.mSlotIds.size()
                     ? mCurrentPreset.mSlotIds[active - 1]
                     : mCurrentPreset.mId;
    ConvertPresetChildXToChildY(preset, static_cast<int>(sourcePart), static_cast<int>(targetPart));
    ConvertPresetToPlexaroSlot(preset, slot, PresetDataId::eMode_Part);
    const std::vector<unsigned> ids = GetPartParameterIds(wrapper, static_cast<int>(targetPart), slot, option);
    ApplyPresetParameters(wrapper, ids, preset, slot, option);
    for (const unsigned id : ids)
        wrapper.LoadParameterFromPreset(preset, id, option);
    return true;
}

bool IPresetParamWrapper::ApplyPresetToSlot(PresetData& preset, unsigned slot, int flag)
{
    const unsigned idSlot =
        IsMultiSlotHost(preset.mId.mInstrumentId) && preset.mId.mMode == PresetDataId::eMode_Single ? 0 : slot;
    const std::vector<unsigned> ids = GetSlotParameterIds(idSlot, flag);
    ApplyPresetParameters(*this, ids, preset, slot, flag);
    for (const unsigned id : ids)
        FinishParameterLoad(preset, id, flag);
    return true;
}

void ApplyPresetParameters(IPresetParamWrapper& wrapper, const std::vector<unsigned>& ids, PresetData& preset,
                           unsigned slot, int flag)
{
    if (slot != 0 && slot - 1 < preset.mSlotIds.size() &&
        (preset.mSlotIds[slot - 1].mName.empty() || preset.mSlotIds[slot - 1].mPackName.empty()))
        return;
    for (const unsigned id : ids)
        wrapper.LoadParameterFromPreset(preset, id, flag);
    wrapper.LoadSlotFromPreset(preset, slot, flag);
    IPresetManager::RefreshInstrumentVersions(wrapper, preset);
}

std::vector<unsigned> GetPartParameterIds(const IPresetParamWrapper& wrapper, int part, unsigned slot, int flag)
{
    std::vector<unsigned> ids;
    for (const unsigned id : wrapper.GetSlotParameterIds(slot, flag))
        if (wrapper.GetParameterPart(id) == part)
            ids.push_back(id);
    return ids;
}

unsigned GetInstrumentPartCount(unsigned instrumentId)
{
    switch (instrumentId)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

std::optional<PresetData> ReadPresetFromBrowser(const IPresetManager& manager, const PresetDataId& item)
{
    std::string path;
    try
    {
        path = manager.GetPresetBrowserController().GetPresetPath(item);
    }
    catch (const std::runtime_error&)
    {
        return std::nullopt;
    }
    PresetData preset;
    if (path.empty() || !ReadPresetFile(path, preset, kCheckAgainstFileSystem | kPostLoadFixUp))
        return std::nullopt;
    return preset;
}

} // namespace Quorvel::JuceQuorvelLib
