#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"

#include "basictools/VersionNumber.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/VersionnedPresetConverter.h"
#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;
using JuceQuorvelLib::PresetDataId;

namespace {

constexpr const char* kPresetCategory = "preset";

bool IsFloatDescriptor(const ParamDescriptor& d) { return d.mDefaultValue.IsFloat(); }

std::uint64_t DataSize(const ParamDescriptor& d) { return d.mDefaultValue.GetSize(); }

bool VersionNotAbove(const VersionedParamEntry& entry, const std::array<int, 3>& saved)
{
    return std::tie(entry.mMajor, entry.mMinor, entry.mPatch) <= std::tie(saved[0], saved[1], saved[2]);
}

// Instruments whose presets carry parts.
bool CarriesParts(std::uint32_t instrumentId) { return instrumentId == 1 || instrumentId == 50 || instrumentId == 60; }

std::uint32_t InternalId(std::uint32_t slot, std::uint32_t index) { return MakeSlotParamId(slot, index) | kInternalParamBit; }

} // namespace

std::array<int, 3> ReadSavedVersion(const std::string& text)
{
    const VersionNumber version = ParseVersion(text);
    return {version.major, version.minor, version.patch};
}

std::string GetSlotVersionText(const PresetData& preset, std::uint32_t slot)
{
    if (slot == 0)
        return preset.mId.mVersion;
    if (slot - 1 < preset.mSlotIds.size())
        return preset.mSlotIds[slot - 1].mVersion;
    CLog::Instance()->Log(kPresetCategory, CLog::kInfo, "Cannot get instrument on slot ", slot, " - only ",
                          preset.mSlotIds.size(), " slots availables");
    return {};
}

PresetParamWrapper::PresetParamWrapper(PresetManager* owner, IPresetController* controller, int applyMode)
    : mOwner(owner)
    , mController(controller)
    , mApplyMode(applyMode)
{
}

bool PresetParamWrapper::Passes(const ParamDescriptor& descriptor) const
{
    const std::uint64_t mask = mFilterMask & kFilterBits;
    return mask == 0 || (descriptor.mFlags & mask) == mask;
}

std::uint32_t PresetParamWrapper::InstrumentOf(std::uint32_t slot, int set) const
{
    return mController != nullptr ? mController->GetSlotInstrumentId(slot, set) : 0;
}

PresetParamWrapper::Described PresetParamWrapper::Describe(std::uint32_t id, int set) const
{
    static const ParamDescriptor kNoDescriptor;
    if (mController == nullptr)
        return {&kNoDescriptor, {}, 0};
    const InstrumentParamDescProxy& proxy = mController->GetDescriptorProxy();
    const std::uint32_t slot = GetSlotFromParamId(id);
    if ((id & kParamIndexMask) >= kGlobalParamIdBase)
        return {&proxy.GetDefaultDescriptor(), proxy.GetDefaultDescriptor().mName, slot};
    if (proxy.GetSlotCount() <= 0 || slot >= static_cast<std::uint32_t>(proxy.GetSlotCount()))
    {
        CLog::Instance()->Log("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return {&proxy.GetDefaultDescriptor(), proxy.GetDefaultDescriptor().mName, slot};
    }
    const ParamDescriptor& d = proxy.GetDescriptor(InstrumentOf(slot, set), GetLocalParamId(id));
    return {&d, MakeSlotParamName(slot, d.mName), slot};
}

int PresetParamWrapper::StoreSet(int) const
{
    return mOwner != nullptr && mOwner->IsApplyingOnLoaderThread() ? kIncomingParamSet : kCurrentParamSet;
}

// ---- Stripping, listing --------------------------------------------------------------------------

void PresetParamWrapper::StripUnselectedParams(PresetData& preset, std::uint32_t slot, int set)
{
    const std::uint64_t mask = mFilterMask & kFilterBits;
    if (mask == 0)
        return;
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(InstrumentOf(slot, set));
    if (descriptors == nullptr)
        return;
    const auto strip = [&](const std::deque<ParamDescriptor>& list) {
        for (const ParamDescriptor& d : list)
        {
            if ((d.mFlags & mask) == mask)
                continue;
            if (IsFloatDescriptor(d))
                preset.mParameters.erase(d.mName);
            else
                preset.mData.erase(d.mName);
        }
    };
    strip(descriptors->mInternalParamDescriptors);
    strip(descriptors->mVstParamDescriptors);
}

std::vector<std::uint32_t> PresetParamWrapper::GetParamIds(std::uint32_t slotSelector, int set) const
{
    std::vector<std::uint32_t> slots;
    if (slotSelector != 0)
        slots.push_back(slotSelector);
    else
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            if (InstrumentOf(slot, set) != 0)
                slots.push_back(slot);

    std::vector<std::uint32_t> ids;
    for (const std::uint32_t slot : slots)
    {
        const ParameterDescriptors* descriptors =
            InstrumentParamDescArray::FindInstrumentDescriptors(InstrumentOf(slot, set));
        if (descriptors == nullptr)
            continue;
        const auto wanted = [&](const ParamDescriptor& d) {
            return (mFilterMask & kFilterBits) == 0 || Passes(d) || d.HasFlag(ParamFlags::kResetOnLoad);
        };
        std::uint32_t index = 0;
        for (const ParamDescriptor& d : descriptors->mInternalParamDescriptors)
        {
            if (wanted(d))
                ids.push_back(InternalId(slot, index));
            ++index;
        }
        index = 0;
        for (const ParamDescriptor& d : descriptors->mVstParamDescriptors)
        {
            if (wanted(d))
                ids.push_back(MakeSlotParamId(slot, index));
            ++index;
        }
    }
    return ids;
}

// ---- Texts -----------------------------------------------------------------------------------------

std::string PresetParamWrapper::GetParamDisplayName(std::uint32_t id) const
{
    return Describe(id, kCurrentParamSet).mDescriptor->mDisplayName;
}

std::string PresetParamWrapper::GetParamName(std::uint32_t id) const
{
    return Describe(id, kCurrentParamSet).mDescriptor->mName;
}

int PresetParamWrapper::GetParamSingleId(std::uint32_t id) const
{
    return Describe(id, kCurrentParamSet).mDescriptor->mSingleId;
}

std::string PresetParamWrapper::GetVersionText(std::uint32_t instrumentId) const
{
    if (instrumentId == JuceQuorvelLib::kHarloweInstrumentId)
        return "1.0.5.6366";
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    return descriptors != nullptr ? descriptors->mGeneratedInstrumentVersion : std::string();
}

// ---- Storing ---------------------------------------------------------------------------------------

void PresetParamWrapper::StoreParam(PresetData& preset, std::uint32_t id, int set)
{
    if (mController == nullptr)
        return;
    const Described described = Describe(id, set);
    const ParamDescriptor& d = *described.mDescriptor;
    const bool unsavedMacroValue = d.HasFlag(ParamFlags::kSavedInPresetIfUserChangeMacro) &&
                                   !mController->GetMappingChangeFlag();
    if (!IsFloatDescriptor(d))
    {
        std::string bytes;
        const BaseParameter* parameter =
            id == kNoParamId ? nullptr : mController->FindParameter(id, IsInternalParamId(id) ? StoreSet(set) : set);
        if (parameter != nullptr && !parameter->GetValue().IsFloat())
            bytes.assign(reinterpret_cast<const char*>(parameter->GetValue().GetData()), parameter->GetValue().GetSize());
        const bool atDefault = bytes.size() == DataSize(d) &&
                               std::memcmp(bytes.data(), d.mDefaultValue.GetData(), bytes.size()) == 0;
        if (d.HasFlag(ParamFlags::kResetOnLoad) || (d.HasFlag(ParamFlags::kOptimizeSave) && atDefault) ||
            unsavedMacroValue)
            preset.mData.erase(described.mKey);
        else
            preset.mData[described.mKey] = std::move(bytes);
        return;
    }
    const BaseParameter* parameter = mController->FindParameter(id, set);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return;
    const float value = parameter->GetValue().GetFloat();
    if ((d.HasFlag(ParamFlags::kOptimizeSave) && d.mDefaultValue.EqualsFloat(value)) ||
        d.HasFlag(ParamFlags::kResetOnLoad) || unsavedMacroValue)
        preset.mParameters.erase(described.mKey);
    else
        preset.mParameters[described.mKey] = value;
}

// ---- Applying ----------------------------------------------------------------------------------------

void PresetParamWrapper::ApplyParam(const PresetData& preset, std::uint32_t id, int set)
{
    ApplyDescribed(preset, id, Describe(id, set), set);
}

void PresetParamWrapper::ApplyDescribed(const PresetData& preset, std::uint32_t id, const Described& described,
                                        int set)
{
    if (mController == nullptr)
        return;
    const ParamDescriptor& d = *described.mDescriptor;
    const bool current = set != kIncomingParamSet;
    ParamValue value;
    if (IsFloatDescriptor(d))
    {
        float v = d.mResetValue;
        if (!d.HasFlag(ParamFlags::kResetOnLoad))
        {
            const auto found = preset.mParameters.find(described.mKey);
            v = found != preset.mParameters.end() ? found->second : d.mDefaultValue.GetFloat();
            if (current && d.HasFlag(ParamFlags::kOptimizeLoad))
            {
                const BaseParameter* parameter = mController->FindParameter(id, set);
                if (parameter != nullptr && parameter->GetValue().IsFloat() && parameter->GetValue().EqualsFloat(v))
                    return;
            }
        }
        value.SetFloat(v);
    }
    else
    {
        const std::uint64_t expected = DataSize(d);
        value = d.mDefaultValue;
        const auto found = d.HasFlag(ParamFlags::kResetOnLoad) ? preset.mData.end() : preset.mData.find(described.mKey);
        if (found != preset.mData.end())
        {
            const std::string& stored = found->second;
            if (stored.empty())
                value.StoreBytes(nullptr, expected);
            else if (stored.size() == expected || d.HasFlag(ParamFlags::kVariableSize))
                value.StoreBytes(stored.data(), stored.size());
            else
            {
                // Too long loses bytes (an error); too short is padded with zeros (a warning).
                const bool tooLong = stored.size() > expected;
                CLog::Instance()->Log(kPresetCategory, tooLong ? CLog::kError : CLog::kWarning,
                                      tooLong ? "Data size too big for parameter " : "Unexpected data size for parameter ",
                                      described.mKey, " in preset: ", preset.mId.mName, ", in bank: ",
                                      preset.mId.mPackName, ", expected:", expected, ", received: ", stored.size());
                std::string fitted = stored;
                fitted.resize(expected, '\0');
                value.StoreBytes(fitted.data(), fitted.size());
            }
        }
    }

    if (mApplyMode == kApplyLive)
    {
        mController->SetParamValue(kPresetSource, id, value);
        return;
    }
    BaseParameter* parameter = mController->FindParameter(id, set);
    if (parameter == nullptr || value.IsFloat() != IsFloatDescriptor(d))
        return;
    if (!value.IsFloat() && !d.HasFlag(ParamFlags::kVariableSize) && value.GetSize() > DataSize(d))
        return;
    parameter->SetChangePending(true);
    parameter->GetValue() = std::move(value);
    parameter->ApplyValue(parameter->GetValue(), mApplyMode);
}

// ---- Version conversion --------------------------------------------------------------------------------

void PresetParamWrapper::ConvertStoredValue(PresetData& preset, std::uint32_t id, int set)
{
    const Described described = Describe(id, set);
    if (described.mDescriptor->mVersionedEntries.empty())
        return;
    ConvertDescriptor(preset, *described.mDescriptor, described.mKey,
                      ReadSavedVersion(GetSlotVersionText(preset, described.mSlot)));
}

void PresetParamWrapper::ConvertDescriptor(PresetData& preset, const ParamDescriptor& d, const std::string& key,
                                           const std::array<int, 3>& saved) const
{
    const auto stored = preset.mParameters.find(key);
    if (stored == preset.mParameters.end() || d.mVersionedEntries.empty())
        return;
    float s = d.HasFlag(ParamFlags::kResetOnLoad) ? d.mResetValue : stored->second;
    const VersionedParamEntry* applicable = nullptr;
    for (const VersionedParamEntry& entry : d.mVersionedEntries)
        if (VersionNotAbove(entry, saved))
            applicable = &entry;
    const VersionedParamEntry& newest = d.mVersionedEntries.back();

    if (applicable == nullptr)
    {
        CLog::Instance()->Log(kPresetCategory, CLog::kError, "Preset [", preset.mId.mName, "] was saved with version '",
                              saved[0], ".", saved[1], ".", saved[2],
                              "', which is not found in versionned descriptor for param ", d.mName);
        stored->second = s;
        return;
    }
    if (d.mIsList)
    {
        std::string text;
        if (applicable->mItemList != nullptr && !applicable->mItemList->mItems.empty())
        {
            const auto& items = applicable->mItemList->mItems;
            const auto count = static_cast<long>(items.size());
            const long index = std::clamp(static_cast<long>(std::trunc(static_cast<float>(count) * s)), 0L, count - 1);
            text = items[static_cast<std::size_t>(index)];
        }
        const std::vector<std::string> empty;
        const auto& newestItems = newest.mItemList != nullptr ? newest.mItemList->mItems : empty;
        const auto at = std::find(newestItems.begin(), newestItems.end(), text);
        if (at != newestItems.end())
        {
            const std::size_t current = d.GetItemCount();
            s = current <= 1 ? 0.0f
                             : static_cast<float>(at - newestItems.begin()) / static_cast<float>(current - 1);
        }
        else
        {
            CLog::Instance()->Log(kPresetCategory, CLog::kError, "This preset [", preset.mId.mName, "] Had value [",
                                  text, "] for parameter [", d.mName, "] which does not exist anymore.");
            s = d.mDefaultValue.GetFloat();
        }
    }
    else
    {
        const float plain = applicable->mMapping.ToPlainValue(s);
        const float low = std::min(newest.mMapping.GetMinimum(), newest.mMapping.GetMaximum());
        const float high = std::max(newest.mMapping.GetMinimum(), newest.mMapping.GetMaximum());
        s = std::clamp(newest.mMapping.ToNormalizedValue(newest.mMapping.IsAbsolute() ? plain
                                                                                      : std::clamp(plain, low, high)),
                       0.0f, 1.0f);
    }
    stored->second = s;
}

unsigned PresetParamWrapper::ConvertPresetVersion(PresetData& preset, std::uint32_t slot, int set)
{
    const std::uint32_t instrumentId = InstrumentOf(slot, set);
    if (InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId) == nullptr)
        return 0;
    try
    {
        return ConvertPreset(VersionnedPresetConverter::GetDefault(), preset, slot, this, instrumentId);
    }
    catch (const std::out_of_range&)
    {
        // A part the preset lacks: nothing to convert.
        return 0;
    }
}

bool PresetParamWrapper::ConvertAndApplyPreset(PresetData& preset, std::uint32_t slot, int set)
{
    // A multi-part preset loaded whole applies to every slot.
    if (CarriesParts(preset.mId.mInstrumentId) && preset.mId.mMode != PresetDataId::eMode_Part)
        slot = 0;
    std::vector<std::uint32_t> slots;
    if (slot == 0)
    {
        for (std::uint32_t s = 0; s < 3; ++s)
            if (InstrumentOf(s, set) != 0)
                slots.push_back(s);
    }
    else
        slots.push_back(slot);

    bool convert = slot == 0;
    if (!convert)
    {
        const bool hasPart = slot - 1 < preset.mSlotIds.size();
        convert = !hasPart || (!preset.mSlotIds[slot - 1].mName.empty() && !preset.mSlotIds[slot - 1].mPackName.empty());
    }
    if (convert)
    {
        for (const std::uint32_t s : slots)
        {
            const ParameterDescriptors* descriptors =
                InstrumentParamDescArray::FindInstrumentDescriptors(InstrumentOf(s, set));
            if (descriptors == nullptr)
                continue;
            const std::array<int, 3> saved = ReadSavedVersion(GetSlotVersionText(preset, s));
            for (const ParamDescriptor* d : descriptors->mVersionedParams)
                ConvertDescriptor(preset, *d, MakeSlotParamName(s, d->mName), saved);
        }
        ConvertPresetVersion(preset, slot, set);
        JuceQuorvelLib::IPresetManager::RefreshInstrumentVersions(*this, preset);
    }

    if ((mFilterMask & kFilterBits) == 0 || mController == nullptr)
        return true;
    for (const std::uint32_t s : slots)
    {
        const std::uint32_t instrumentId = InstrumentOf(s, set);
        if (instrumentId == 0)
            continue;
        if (s == 0)
            mController->EnsureSlotParameters(0, instrumentId, set);
        const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
        if (descriptors == nullptr)
            continue;
        const auto applyList = [&](const std::deque<ParamDescriptor>& list, bool internal) {
            std::uint32_t index = 0;
            for (const ParamDescriptor& d : list)
            {
                if (Passes(d) || d.HasFlag(ParamFlags::kResetOnLoad))
                {
                    const std::uint32_t id = internal ? InternalId(s, index) : MakeSlotParamId(s, index);
                    ApplyDescribed(preset, id, Described{&d, MakeSlotParamName(s, d.mName), s}, set);
                }
                ++index;
            }
        };
        applyList(descriptors->mInternalParamDescriptors, true);
        applyList(descriptors->mVstParamDescriptors, false);
    }
    return true;
}

// ---- The preset model's per-parameter and per-slot steps --------------------------------------------------

void PresetParamWrapper::LoadParameterFromPreset(const PresetData& preset, unsigned id, int flag)
{
    // Conversion rewrites the stored value in place; the preset model hands it over as read-only.
    ConvertStoredValue(const_cast<PresetData&>(preset), id, flag);
}

void PresetParamWrapper::LoadSlotFromPreset(const PresetData& preset, unsigned slot, int flag)
{
    ConvertPresetVersion(const_cast<PresetData&>(preset), slot, flag);
}

} // namespace Quorvel::WrapperLib
