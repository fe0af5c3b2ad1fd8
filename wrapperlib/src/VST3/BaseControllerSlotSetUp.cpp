// Making a slot ready once its parameters exist: its stored preferences, the reserved
// parameters the controller listens to and mirrors, the slot-active family and the process-wide
// accessibility setting. Everything runs on the message thread.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/xml/xml_tools.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace Quorvel::WrapperLib {

namespace {

// How many consecutive ids each kind of a reserved table stands for (slot 0).
int GeneralKindWidth(int key)
{
    if (key <= 1)
        return 128; // KeyboardNote1, NoteColor1: one per MIDI note
    if (key == 2)
        return 2;
    return key == 3 ? 3 : 1;
}
int HostKindWidth(int key) { return key <= 3 ? 16 : 1; } // the MPE and program-change rows: one per channel
int InternalKindWidth(int key) { return key <= 1 ? 20 : 1; }

float FloatOf(const BaseParameter* parameter)
{
    if (parameter == nullptr)
        return 0.0f;
    const ParamValue& value = parameter->GetValue();
    if (!value.IsFloat())
    {
        CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
        return 0.0f;
    }
    return value.GetFloat();
}

} // namespace

// ---- Preferences -------------------------------------------------------------------------------

void BaseController::ApplySlotPreferences(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotRecord& record = mSlots[0][slot];
    if (slot != 0 && record.mInstrumentId == 0)
        return;
    const auto idOf = [&](const std::string& name) -> std::optional<std::uint32_t> {
        const auto local = InstrumentParamDescArray::FindParamIdByName(record.mInstrumentId, name);
        if (!local)
            return std::nullopt;
        return *local + slot * kSlotIdStride;
    };

    // A copy: assigning a value may save the preferences it came from.
    const Preferences::ParamValues floats = record.mPreferences.mParamValues;
    for (const auto& [name, value] : floats)
    {
        const auto id = idOf(name);
        if (!id)
            continue;
        const ParamDescriptor& descriptor = GetParamDescriptor(*id);
        if ((descriptor.mFlags & ParamFlags::kSavedInPrefFile) == 0 || !descriptor.mDefaultValue.IsFloat())
            continue;
        if (BaseParameter* parameter = FindParameterQuietly(*id, false))
        {
            parameter->SetChangePending(true);
            parameter->SetValue(ParamValue(value), kSourceLockRestore, NotifyMode::kDeferred);
        }
        UpdateMirrorsFromParam(*id, ParamValue(value));
    }

    const Preferences::ParamData blocks = record.mPreferences.mParamData;
    for (const auto& [name, bytes] : blocks)
    {
        const auto id = idOf(name);
        if (!id)
            continue;
        const ParamDescriptor& descriptor = GetParamDescriptor(*id);
        if ((descriptor.mFlags & ParamFlags::kSavedInPrefFile) == 0 || descriptor.mDefaultValue.IsFloat())
            continue;
        // A block larger than the parameter holds is skipped unless any size is accepted.
        if ((descriptor.mFlags & ParamFlags::kVariableSize) == 0 && descriptor.mDefaultValue.GetSize() < bytes.size())
            continue;
        if (BaseParameter* parameter = FindParameterQuietly(*id, false))
        {
            ParamValue copy;
            copy.StoreBytes(bytes.data(), bytes.size());
            parameter->SetChangePending(true);
            parameter->SetValue(std::move(copy), kSourceLockRestore, NotifyMode::kDeferred);
        }
    }
}

void BaseController::SaveSlotPreferences(std::uint32_t slot, std::optional<std::uint32_t> id)
{
    if (slot >= kSlotCount)
        return;
    SlotRecord& record = mSlots[0][slot];
    if (slot != 0 && record.mInstrumentId == 0)
        return;
    const auto store = [&](std::uint32_t paramId, const ParamDescriptor& descriptor, bool always) {
        const BaseParameter* parameter = FindParameterQuietly(paramId, false);
        if (parameter == nullptr)
            return;
        const ParamValue& value = parameter->GetValue();
        if (descriptor.mDefaultValue.IsFloat())
        {
            if (!value.IsFloat())
                return;
            if (!always && (descriptor.mFlags & ParamFlags::kOptimizeSave) != 0 &&
                descriptor.mDefaultValue.EqualsFloat(value.GetFloat()))
                return;
            record.mPreferences.SetParamPref(descriptor.mName, value.GetFloat());
        }
        else if (value.IsFloat())
        {
            const float f = value.GetFloat();
            record.mPreferences.SetParamDataPref(descriptor.mName, &f, sizeof f);
        }
        else
            record.mPreferences.SetParamDataPref(descriptor.mName, value.GetData(), value.GetSize());
    };

    if (id)
        store(*id, GetParamDescriptor(*id), true);
    else if (const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(record.mInstrumentId))
        for (const auto& [local, descriptor] : descriptors->mPrefFileParams)
            if (descriptor != nullptr)
                store(local + slot * kSlotIdStride, *descriptor, false);
    record.mPreferences.Save();
}

void BaseController::OnPreferenceParamChanged(std::uint32_t slot, std::uint32_t id, const ParamDescriptor& descriptor,
                                              int source)
{
    // Values applied from the preferences themselves, a state or a preset are not user changes.
    if ((descriptor.mFlags & ParamFlags::kSavedInPrefFile) == 0 || !mInitialized || mTerminating.load() ||
        mRestoringState || source == kSourceLockRestore || source == kSourceEngine || IsApplyingPresetData())
        return;
    SaveSlotPreferences(slot, id);
}

// ---- Mirrors ---------------------------------------------------------------------------------------

bool BaseController::UpdateMpeSettingFromParam(std::uint32_t id)
{
    const auto is = [&](int key) {
        const auto reserved = GetReservedParamId(key, 0u);
        return reserved && *reserved == id;
    };
    const auto change = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    const BaseParameter* parameter = FindParameterQuietly(id, IsAlternateAddressed());
    if (is(ReservedKey::kMpeEnabled))
        return change(mMirrors.mMpeEnabled, FloatOf(parameter) >= 0.5f);
    if (is(ReservedKey::kMpeGlobalChannel))
        return change(mMirrors.mMpeGlobalChannel, FloatOf(parameter) <= 0.5f ? 0 : 15);
    if (is(ReservedKey::kMpeSlide))
        return change(mMirrors.mMpeSlideController, std::clamp(static_cast<int>(FloatOf(parameter) * 120.0f), 0, 119));
    if (is(ReservedKey::kMpeNoteChannels))
    {
        const int n = static_cast<int>(FloatOf(parameter) * 15.0f);
        return change(mMirrors.mMpeNoteChannelCount, n < 1 ? 1 : (n < 14 ? n + 1 : 15));
    }
    return false;
}

void BaseController::UpdateMirrorsFromParam(std::uint32_t id, const ParamValue& value)
{
    UpdateMpeSettingFromParam(id);
    if (const auto channel = GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u); channel && *channel == id)
        mMirrors.mMidiChannelSetting = ItemOf(FindParameterQuietly(id, false), value.IsFloat() ? value.GetFloat() : 0.0f);
}

void BaseController::OnParamChanged(std::uint32_t id, const ParamValue& value, int source)
{
    (void)source;
    if (!IsOnMessageThread())
        return;
    UpdateMirrorsFromParam(id, value);
    if (const auto accessibility = GetReservedInternalParamId(ReservedInternalKey::kEnableAccessibility, 0u);
        accessibility && *accessibility == id && value.IsFloat() && mInitialized)
    {
        const bool enabled = value.GetFloat() > 0.5f;
        if (enabled != AccessibilityState::IsEnabled())
            StoreAccessibilityEnabled(enabled);
    }
}

void BaseController::SetSlotActiveParam(std::uint32_t n, std::uint32_t active)
{
    const auto first = GetReservedParamId(ReservedKey::kSlotActive1, 0u);
    if (!first || n == 0)
        return;
    CLog::Instance()->Log("audio_engine", CLog::kNotice, "[Controller] set param SlotActive to ", active, " on slot ", n);
    SetParamValue(kSourceController, *first + n - 1, ParamValue(active != 0 ? 1.0f : 0.0f));
}

// ---- Accessibility -----------------------------------------------------------------------------------

void BaseController::StoreAccessibilityEnabled(bool enabled)
{
    // The product folder may not exist yet on a fresh install. Replaced whole: a reader never
    // sees half a file.
    std::error_code error;
    if (!mAccessibilityStatePath.empty())
        std::filesystem::create_directories(std::filesystem::path(mAccessibilityStatePath).parent_path(), error);
    if (mAccessibilityStatePath.empty() || !xml_tools::WriteFileAtomically(mAccessibilityStatePath, enabled ? "1" : "0"))
        CLog::Instance()->Log("gui", CLog::kWarning, "could not store the accessibility state in ",
                              mAccessibilityStatePath);
    AccessibilityState::SetEnabled(enabled);
}

void BaseController::LoadAccessibilityState()
{
    const auto id = GetReservedInternalParamId(ReservedInternalKey::kEnableAccessibility, 0u);
    if (!id)
        return;
    std::ifstream in(mAccessibilityStatePath);
    if (in.is_open())
    {
        std::string line;
        std::getline(in, line);
        const bool enabled = line == "1";
        AccessibilityState::SetEnabled(enabled);
        SetParamValue(kSourceController, *id, ParamValue(enabled ? 1.0f : 0.0f));
        return;
    }
    const BaseParameter* parameter = FindParameterQuietly(*id, false);
    StoreAccessibilityEnabled(parameter != nullptr && parameter->GetValue().IsFloat() &&
                              parameter->GetValue().GetFloat() > 0.5f);
}

// ---- Initialize, after the engine -----------------------------------------------------------------

void BaseController::ListenReservedParams()
{
    for (const std::uint32_t id : mListenedReservedIds)
        mListenerRegistry.RemoveListener(id, this);
    mListenedReservedIds.clear();
    const auto listen = [this](std::optional<std::uint32_t> first, int width) {
        if (!first)
            return;
        for (int k = 0; k < width; ++k)
        {
            const std::uint32_t id = *first + static_cast<std::uint32_t>(k);
            if (FindParameterQuietly(id, false) == nullptr)
            {
                CLog::Instance()->Log("parameters", CLog::kError, "Param not found (wrong id) ", id);
                continue;
            }
            if (std::find(mListenedReservedIds.begin(), mListenedReservedIds.end(), id) != mListenedReservedIds.end())
                continue;
            mListenedReservedIds.push_back(id);
            mListenerRegistry.AddListener(id, this);
        }
    };
    for (int key = 0; key < static_cast<int>(kReservedKeyCount); ++key)
        listen(GetReservedParamId(key, 0u), GeneralKindWidth(key));
    for (int key = 0; key < static_cast<int>(kReservedVstKeyCount); ++key)
        listen(GetReservedVstParamId(key, 0u), HostKindWidth(key));
    for (int key = 0; key < static_cast<int>(kReservedInternalKeyCount); ++key)
        listen(GetReservedInternalParamId(key, 0u), InternalKindWidth(key));
}

void BaseController::FinishSlotSetUp()
{
    mSlots[0][0].mPreferences.Load();
    ApplySlotPreferences(0);
    ListenReservedParams();
    for (const int key : {ReservedKey::kMpeEnabled, ReservedKey::kMpeGlobalChannel, ReservedKey::kMpeSlide, ReservedKey::kMpeNoteChannels})
        if (const auto id = GetReservedParamId(key, 0u))
            UpdateMpeSettingFromParam(*id);
    mPanicParamId = InstrumentParamDescArray::FindParamIdByName(mSlots[0][0].mInstrumentId, "Panic");
    for (std::uint32_t n = 1; n <= kSlotCount; ++n)
        SetSlotActiveParam(n, mSlots[0][n - 1].mInstrumentId);
    LoadAccessibilityState();
}

} // namespace Quorvel::WrapperLib
