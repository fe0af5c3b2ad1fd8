#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "jucequorvellib/src/Preset/PresetFolders.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"
#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;
using JuceQuorvelLib::PresetDataId;

namespace {

constexpr const char* kSoundDesignMarker = "sounddesignmode.txt";

bool CarriesParts(std::uint32_t instrumentId) { return instrumentId == 1 || instrumentId == 50 || instrumentId == 60; }

std::string DefaultMarkerFolder() { return Resources::Instance()->GetProgramDataFolder() + "/Quorvel"; }

} // namespace

PresetManager::PresetManager(IPresetController* controller, std::string markerFolder)
    : mController(controller)
    , mMarkerFolder(markerFolder.empty() ? DefaultMarkerFolder() : std::move(markerFolder))
{
    // The loader refers to this manager: it is made once the base exists. Its thread sleeps until
    // the first request.
    auto loader = std::make_unique<AsyncPresetLoader>(*this, controller);
    mAsyncLoader = loader.get();
    mLoader = std::move(loader);

    auto wrapper = std::make_unique<PresetParamWrapper>(this, controller, PresetParamWrapper::kApplyPreset);
    mWrapper = wrapper.get();
    SetPresetParamWrapper(std::move(wrapper));

    const JuceQuorvelLib::ToolModes modes = JuceQuorvelLib::ReadToolModeMarkers(mMarkerFolder);
    mSoundDesignMarker = modes.mSoundDesignMode;
    mSoundDesignMode = modes.mFactoryEditing;
    mValidatorMode = modes.mValidatorMode;

    mCurrentPreset.mId.mInstrumentId = JuceQuorvelLib::kHarloweInstrumentId;
}

PresetManager::~PresetManager()
{
    // The loader thread calls into this class: it must end before the members go.
    RequestStop();
    mAsyncLoader->StopLoader();
    mAlive.reset();
}

// ---- Tool modes -------------------------------------------------------------------------------------

void PresetManager::SetSoundDesignMode(bool on)
{
    mSoundDesignMode = on;
    // A folder that does not exist stays so: the marker is a developer's switch, not created here.
    const std::filesystem::path path = std::filesystem::path(mMarkerFolder) / kSoundDesignMarker;
    std::error_code error;
    if (std::filesystem::is_directory(mMarkerFolder, error))
        xml_tools::WriteFileAtomically(path.string(), on ? "1" : "0");
}

// ---- Controller flags ---------------------------------------------------------------------------------

bool PresetManager::IsRestoringHostState() const { return mController != nullptr && mController->IsRestoringHostState(); }

bool PresetManager::IsApplyingPresetValues() const
{
    return mController != nullptr && mController->IsApplyingPresetValues();
}

void PresetManager::SetApplyingPresetValues(bool applying)
{
    if (mController != nullptr)
        mController->SetApplyingPresetValues(applying);
}

bool PresetManager::IsPresetLoading() const { return mController != nullptr && mController->IsPresetLoading(); }

bool PresetManager::IsEngineTransitionActive() const
{
    return mController != nullptr && mController->IsEngineTransitionActive();
}

bool PresetManager::IsApplyingOnLoaderThread() const
{
    return AsyncPresetLoader::IsLoaderThread() && mAsyncLoader->GetLoadState() == 1;
}

void PresetManager::ClearLoadFlags()
{
    mStepTwoRunning.store(false);
    mLoadPending.store(false);
    mAsyncLoader->ClearLoadState();
}

void PresetManager::MarkCurrentPresetModified()
{
    if (mModified)
        return;
    mModified = true;
    PostPresetMessage(eCurrentPresetChanged);
}

void PresetManager::SetWellKnownParam(std::uint32_t slot, const char* name, float value)
{
    if (mController == nullptr)
        return;
    if (const auto id = mController->FindWellKnownParam(slot, name))
        mController->SetParamValue(PresetParamWrapper::kPresetSource, *id, ParamValue(value));
}

void PresetManager::SetPresetLoading(bool on, std::uint32_t slot)
{
    if (mController == nullptr)
        return;
    mController->SetPresetLoading(on);
    if (slot == 0 && !mController->IsRestoringHostState() && mController->FindWellKnownParam(0, "PresetLoading"))
    {
        CLog::Instance()->Log("audio_engine", CLog::kNotice, "[Controller] set param PresetLoading to ", on ? 1 : 0);
        SetWellKnownParam(0, "PresetLoading", on ? 1.0f : 0.0f);
    }
    if (on)
        mController->BeginPresetUndoStep(0);
    else
    {
        mController->EndPresetUndoStep();
        // The end of a load: listeners refresh what depends on the whole preset.
        PostPresetMessage(ePresetManagerChanged);
    }
}

JuceQuorvelLib::IUndoSystem* PresetManager::GetUndoSystem() const
{
    return mController != nullptr ? mController->GetPresetUndoSystem() : nullptr;
}

void PresetManager::BeginPresetUndoableChange(unsigned slot)
{
    if (mController != nullptr)
        mController->BeginPresetUndoStep(static_cast<int>(slot));
}

void PresetManager::CommitPresetUndoableChange()
{
    if (mController != nullptr)
        mController->EndPresetUndoStep();
}

void PresetManager::UpdatePresetModeParam(std::uint32_t slot)
{
    if (mController == nullptr || !mController->FindWellKnownParam(slot, "PresetMode"))
        return;
    const PresetDataId* record = &mCurrentPreset.mId;
    if (slot != 0 && slot - 1 < mCurrentPreset.mSlotIds.size())
        record = &mCurrentPreset.mSlotIds[slot - 1];
    SetWellKnownParam(slot, "PresetMode", record->mMode == PresetDataId::eMode_Multi ? 1.0f : 0.0f);
}

void PresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, unsigned slot)
{
    IPresetManager::SetCurrentPreset(preset, path, slot);
    if (CarriesParts(mCurrentPreset.mId.mInstrumentId) && slot == 0 &&
        mCurrentPreset.mId.mMode == PresetDataId::eMode_Single)
        slot = 1;
    UpdatePresetModeParam(slot);
}

// ---- Requests -------------------------------------------------------------------------------------------

bool PresetManager::RequestPresetLoad(const JuceQuorvelLib::PresetLoader::PresetToLoadInfo& info)
{
    return RequestPresetLoad(PresetLoadRequest(info, false));
}

bool PresetManager::RequestPresetLoad(const PresetLoadRequest& request)
{
    if (!request.mAsynchronous && mController != nullptr && mController->HasMessageThread() &&
        mController->IsMessageThread() && (mLoadPending.load() || mStepTwoRunning.load()))
    {
        // The pending load's second step is queued behind this very call: waiting would never end.
        CLog::Instance()->Log("preset", CLog::kWarning, "Preset load of ", request.mPath,
                              " refused: another preset load is pending");
        return false;
    }
    return mAsyncLoader->Load(request);
}

bool PresetManager::LoadPreset(PresetData& preset, const JuceQuorvelLib::PresetLoader::PresetToLoadInfo& request)
{
    return Load(preset, PresetLoadRequest(request, false));
}

// ---- Single and multi ---------------------------------------------------------------------------------------

std::string PresetManager::GetSlotInstrumentName(unsigned slot) const
{
    const std::uint32_t instrument =
        mController != nullptr ? mController->GetSlotInstrumentId(slot, kCurrentParamSet) : JuceQuorvelLib::kHarloweInstrumentId;
    return JuceQuorvelLib::GetInstrumentName(instrument, true);
}

bool PresetManager::ConvertSingleOnSlot1ToMulti()
{
    if (mAsyncLoader->GetLoadState() != 0)
    {
        CLog::Instance()->Log("preset", CLog::kWarning, "Cannot convert to multi during a preset load");
        return false;
    }
    IPresetManager::ConvertSingleOnSlot1ToMulti();
    mAsyncLoader->ClearLoadState();
    return true;
}

bool PresetManager::TurnMultiToSingle(std::uint32_t removedSlot)
{
    if (mAsyncLoader->GetLoadState() != 0)
    {
        CLog::Instance()->Log("preset", CLog::kWarning, "Cannot come back to single during a preset load");
        return false;
    }
    CLog::Instance()->Log("preset", CLog::kNotice, "Turn Multi to Single By removing slot ", removedSlot);
    mCurrentPreset.mId.mMode = PresetDataId::eMode_Single;
    if (mCurrentPreset.mSlotIds.size() == 2)
        mCurrentPreset.mId.mName = mCurrentPreset.mSlotIds[removedSlot == 2 ? 0 : 1].mName;
    PostPresetMessage(eCurrentPresetChanged);
    mAsyncLoader->ClearLoadState();
    return true;
}

void PresetManager::RemoveSlotFromCurrentPreset(std::uint32_t slot)
{
    if (!mCurrentPreset.mId.mName.empty() && !mCurrentPreset.mId.mPackName.empty())
        JuceQuorvelLib::RemoveSlot(mCurrentPreset, slot);
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart)
{
    IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(copyFirstPart);
    UpdatePresetModeParam(mEditedSlot);
}

// ---- Parameters ---------------------------------------------------------------------------------------------

std::pair<std::string, std::string> PresetManager::GetParamDisplayTexts(std::uint32_t slot, const std::string& name,
                                                                        float v, std::array<int, 3> version) const
{
    const ParameterDescriptors* descriptors =
        mController != nullptr
            ? InstrumentParamDescArray::FindInstrumentDescriptors(mController->GetSlotInstrumentId(slot, kCurrentParamSet))
            : nullptr;
    const auto id = descriptors != nullptr ? descriptors->FindParamIdByName(name) : std::nullopt;
    if (!id)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(v));
        return {name, text};
    }
    const ParamDescriptor& d = descriptors->GetDescriptor(*id);
    const auto itemAt = [v](const std::vector<std::string>& items) {
        const auto n = static_cast<long>(items.size());
        const long index = std::clamp(static_cast<long>(std::trunc(static_cast<float>(n) * v)), 0L, n - 1);
        return items[static_cast<std::size_t>(index)];
    };
    if (d.mIsList)
    {
        const auto versionOf = [](const VersionedParamEntry& e) { return std::tie(e.mMajor, e.mMinor, e.mPatch); };
        const auto asked = std::tie(version[0], version[1], version[2]);
        const bool listed = !d.mVersionedEntries.empty() && d.mVersionedEntries.front().mItemList != nullptr;
        if (listed && !(versionOf(d.mVersionedEntries.back()) < asked))
        {
            const VersionedParamEntry* chosen = &d.mVersionedEntries.front();
            for (const VersionedParamEntry& entry : d.mVersionedEntries)
                if (!(asked < versionOf(entry)))
                    chosen = &entry;
            if (chosen->mItemList != nullptr && !chosen->mItemList->mItems.empty())
                return {d.mDisplayName, itemAt(chosen->mItemList->mItems)};
        }
        if (d.mItemList == nullptr || d.mItemList->mItems.empty())
            return {d.mDisplayName, {}};
        return {d.mDisplayName, itemAt(d.mItemList->mItems)};
    }
    std::ostringstream text;
    text << d.mMapping.ToPlainValue(v);
    return {d.mDisplayName, text.str()};
}

std::string PresetManager::GetParamDisplayName(std::uint32_t slot, const std::string& name) const
{
    if (mController == nullptr)
        return name;
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(mController->GetSlotInstrumentId(slot, kCurrentParamSet));
    const auto id = descriptors != nullptr ? descriptors->FindParamIdByName(name) : std::nullopt;
    return id ? descriptors->GetDescriptor(*id).mDisplayName : name;
}

std::optional<ParamDescriptor> PresetManager::FindParameterDescriptor(const std::string& name) const
{
    if (mController == nullptr)
        return std::nullopt;
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(mController->GetSlotInstrumentId(0, kCurrentParamSet));
    if (descriptors == nullptr)
        return std::nullopt;
    for (const auto* list : {&descriptors->mVstParamDescriptors, &descriptors->mInternalParamDescriptors})
        for (const ParamDescriptor& d : *list)
            if (d.mName == name)
                return d;
    return std::nullopt;
}

void PresetManager::SetMapControllerTab(float value) { SetWellKnownParam(0, "MapControllerTab", value); }

float PresetManager::GetMapControllerTab() const
{
    if (mController == nullptr)
        return 0.0f;
    const auto id = mController->FindWellKnownParam(0, "MapControllerTab");
    const BaseParameter* parameter = id ? mController->FindParameter(*id, kCurrentParamSet) : nullptr;
    return parameter != nullptr && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : 0.0f;
}

void PresetManager::StopUrlAudioPreview() { SetWellKnownParam(0, "UrlAudioStreamerPlay", 0.0f); }

void PresetManager::SetHardwareFilterMode(float value) { SetWellKnownParam(0, "Hardware Tonnard2 Filter Mode", value); }

void PresetManager::SetHardwareFilterDisplay(float position)
{
    if (mController == nullptr)
        return;
    const auto id = mController->FindWellKnownParam(0, "Hardware Tonnard2 Filter Display");
    if (!id)
        return;
    const std::size_t items = mController->GetDescriptorProxy()
                                  .GetDescriptor(mController->GetSlotInstrumentId(0, kCurrentParamSet), *id)
                                  .GetItemCount();
    const float value = items < 2 ? 0.0f : std::trunc(position) / static_cast<float>(items - 1);
    mController->SetParamValue(PresetParamWrapper::kPresetSource, *id, ParamValue(value));
}

PresetData PresetManager::GetCurrentStateAsPreset()
{
    if (mController == nullptr)
        return PresetData();
    return GetCurrentState();
}

} // namespace Quorvel::WrapperLib
