// The parameter registry of the controller: ids, the per-slot parameter objects, the reserved
// tables and every look-up.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"

#include <stdexcept>

namespace Quorvel::WrapperLib {

std::int32_t BaseController::GetLoaderMode() const
{
    return mPresetManager != nullptr ? mPresetManager->GetLoaderModeOfCallingThread() : 0;
}

SlotData BaseController::GetSlotContext(std::uint32_t slot)
{
    const bool alternate = IsAlternateAddressed();
    SlotData data;
    data.mSlot = &mSlots[alternate ? 1 : 0][slot < kSlotCount ? slot : 0];
    data.mVstParameters = &mParameterSets.Get(alternate);
    data.mListenerRegistry = &mListenerRegistry;
    data.mSlotId = slot;
    data.mIsAlternate = alternate;
    return data;
}

bool BaseController::AddParams(SlotData& data, ReservedParamTables& tables, std::uint32_t instrumentId)
{
    SlotRecord& record = *data.mSlot;
    const std::uint32_t slot = data.mSlotId;
    if (instrumentId != 0 && instrumentId == record.mInstrumentId && !record.mInternalParameters.empty())
        return true;

    if (slot != 0)
        mListenerRegistry.ClearSlotListeners(slot, data.mIsAlternate ? ParamListenerRegistry::Group::kTransition
                                                                     : ParamListenerRegistry::Group::kLive);
    while (!record.mInternalParameters.empty())
        record.mInternalParameters.pop_back();
    while (!record.mSlotVstParameters.empty())
        record.mSlotVstParameters.pop_back();
    if (slot == 0)
        data.mVstParameters->removeAll();

    if (instrumentId == 0)
    {
        tables.ClearSlot(slot);
        record.mInstrumentId = 0;
        return true;
    }

    const ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(instrumentId);
    const std::uint32_t base = slot * kSlotIdStride;
    {
        CTiming timing("Add internal params", CLog::kInfo, true, "timing");
        record.mInternalParameters.reserve(descriptors.mInternalParamDescriptors.size());
        std::uint32_t i = 0;
        for (const ParamDescriptor& d : descriptors.mInternalParamDescriptors)
        {
            const float defaultFloat = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
            InternalParam& parameter = record.mInternalParameters.emplace_back(
                kInternalParamBit + base + i, d.mDisplayName, d.mIsList, d.mItemList, d.mUnit, defaultFloat,
                &mListenerRegistry);
            parameter.GetValue() = d.mDefaultValue;
            parameter.ApplyValue(parameter.GetValue(), kSourceController);
            ++i;
        }
    }
    {
        CTiming timing("Add vst params", CLog::kInfo, true, "timing");
        if (slot != 0)
            record.mSlotVstParameters.reserve(descriptors.mVstParamDescriptors.size());
        std::uint32_t i = 0;
        for (const ParamDescriptor& d : descriptors.mVstParamDescriptors)
        {
            const float defaultFloat = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
            if (!d.mDefaultValue.IsFloat())
                CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
            if (slot == 0)
                data.mVstParameters->addParameter(new VstParam(base + i, d.mIsList, d.mDisplayName, d.mUnit,
                                                               static_cast<std::int32_t>(d.mHostFlags), defaultFloat,
                                                               d.mItemList, 0, d.mMapping, &mListenerRegistry));
            else
                record.mSlotVstParameters.emplace_back(base + i, d.mIsList, d.mDisplayName, d.mUnit,
                                                       static_cast<std::int32_t>(d.mHostFlags), defaultFloat,
                                                       d.mItemList, 0, d.mMapping, &mListenerRegistry);
            ++i;
        }
    }

    const auto idOf = [&](const std::string& name) -> std::int32_t {
        const auto local = descriptors.FindParamIdByName(name);
        return local ? static_cast<std::int32_t>(*local + base) : -1;
    };
    if (slot < kSlotCount)
    {
        for (std::size_t k = 0; k < kReservedKeyCount; ++k)
            tables.mReservedParamIds[slot][k] = idOf(kReservedParamNames[k]);
        for (std::size_t k = 0; k < kReservedVstKeyCount; ++k)
            tables.mReservedVstParamIds[slot][k] = idOf(kReservedVstParamNames[k]);
        for (std::size_t k = 0; k < kReservedInternalKeyCount; ++k)
            tables.mReservedInternalParamIds[slot][k] = idOf(kReservedInternalParamNames[k]);
    }
    if (slot < kSlotCount)
        FindMidiHelperIdsByName(tables.mMidiHelperParamIds[slot], &descriptors, base);
    record.mInstrumentId = instrumentId;
    return true;
}

void BaseController::FindMidiHelperIdsByName(ReservedParamTables::IdGroups& groups,
                                             const ParameterDescriptors* descriptors, std::uint32_t base)
{
    for (std::size_t k = 0; k < kMidiHelperKeyCount; ++k)
    {
        const std::string name = kMidiHelperParamNames[k];
        auto& group = groups[k];
        const auto full = [&](const std::string& paramName) -> std::optional<std::uint32_t> {
            const auto local = descriptors != nullptr ? descriptors->FindParamIdByName(paramName) : std::nullopt;
            return local ? std::optional<std::uint32_t>(*local + base) : std::nullopt;
        };
        group[0] = full(name);
        for (std::uint32_t c = 1; c <= 16; ++c)
            group[c] = full("Channel" + std::to_string(c) + "_" + name);
    }
}

BaseParameter* BaseController::FindParameterQuietly(std::uint32_t id, bool alternate) const
{
    if (id == kNoParamId)
        return nullptr;
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return nullptr;
    auto& record = const_cast<SlotRecord&>(mSlots[alternate ? 1 : 0][slot]);
    const std::uint32_t index = InternalParamIds::GetParamIndex(id) - slot * kSlotIdStride;
    if (InternalParamIds::IsInternalParam(id))
        return index < record.mInternalParameters.size() ? &record.mInternalParameters[index] : nullptr;
    if (slot != 0)
        return index < record.mSlotVstParameters.size() ? &record.mSlotVstParameters[index] : nullptr;
    auto& set = const_cast<Steinberg::Vst::SwappableParameterContainer&>(mParameterSets);
    auto* parameter = Steinberg::Vst::SwappableParameterContainer::GetAt(set.Get(alternate),
                                                                         static_cast<Steinberg::int32>(id));
    return parameter != nullptr ? static_cast<VstParam*>(parameter) : nullptr;
}

void BaseController::LogParamNotFound(std::uint32_t id, const SlotData& data) const
{
    CLog::Instance()->Log("internal", CLog::kError, "Param not found (wrong id) ", "\n[LOG] ## inParamId = ", id,
                          "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", InternalParamIds::GetParamIndex(id),
                          "\n[LOG] ## inSlotData.mSlot->mInternalParameters.size() = ",
                          data.mSlot->mInternalParameters.size(),
                          "\n[LOG] ## inSlotData.mVstParameters->getParameterCount() = ",
                          data.mVstParameters->getParameterCount(),
                          "\n[LOG] ## inSlotData.mSlot->mInstrumentUI = ", data.mSlot->mInstrumentUI,
                          "\n[LOG] ## inSlotData.mSlotId = ", data.mSlotId);
}

BaseParameter* BaseController::FindParameter(std::uint32_t id)
{
    if (id == kNoParamId)
        return nullptr;
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return nullptr;
    const SlotData data = GetSlotContext(slot);
    if (BaseParameter* parameter = FindParameterQuietly(id, data.mIsAlternate))
        return parameter;
    LogParamNotFound(id, data);
    return nullptr;
}

BaseParameter* BaseController::GetParamInterface(std::uint32_t id) { return FindParameter(id); }

BaseParameter* BaseController::GetParamInterfaceChecked(std::uint32_t id, IParamListener* listener)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
    {
        CLog::Instance()->Log("internal", CLog::kError, "paraminterface is null \n[LOG] ## inParamId = ", id,
                              "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ",
                              InternalParamIds::IsInternalParam(id) ? 1 : 0);
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    }
    if (listener != nullptr)
        mListenerRegistry.AddListener(id, listener,
                                      GetLoaderMode() == 0 ? ParamListenerRegistry::Group::kLive
                                                           : ParamListenerRegistry::Group::kTransition);
    return parameter;
}

VstParam* BaseController::FindVstParam(std::uint32_t id)
{
    if (id == kNoParamId || InternalParamIds::IsInternalParam(id))
        return nullptr;
    return static_cast<VstParam*>(FindParameterQuietly(id, IsAlternateAddressed()));
}

float BaseController::GetParamFloatValue(std::uint32_t id)
{
    if (id == kNoParamId)
        return -1.0f;
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    return static_cast<const BaseParameter*>(parameter)->GetValue().GetFloat();
}

float BaseController::GetParamValue(std::uint32_t id) const
{
    return const_cast<BaseController*>(this)->GetParamFloatValue(id);
}

float BaseController::GetParamValueAndSetFlag(std::uint32_t id, bool& changed)
{
    if (id == kNoParamId)
        return -1.0f;
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    changed = parameter->IsChangePending();
    return static_cast<const BaseParameter*>(parameter)->GetValue().GetFloat();
}

std::optional<float> BaseController::FindParamFloat(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return std::nullopt;
    const ParamValue& value = static_cast<const BaseParameter*>(parameter)->GetValue();
    if (!value.IsFloat())
    {
        value.GetFloat(); // logs the misuse
        return std::nullopt;
    }
    return value.GetFloat();
}

bool BaseController::GetInternalParamData(std::uint32_t id, std::int32_t& size, const std::uint8_t*& bytes,
                                          bool& changed)
{
    size = 0;
    bytes = nullptr;
    changed = false;
    if (id == kNoParamId)
        return false;
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return false;
    SlotRecord& record = mSlots[IsAlternateAddressed() ? 1 : 0][slot];
    const std::uint32_t index = InternalParamIds::GetParamIndex(id) % kSlotIdStride;
    if (index >= record.mInternalParameters.size())
        return false;
    const InternalParam& parameter = record.mInternalParameters[index];
    bytes = parameter.GetValue().GetData();
    size = static_cast<std::int32_t>(parameter.GetValue().GetSize());
    changed = parameter.IsChangePending();
    return changed;
}

const ParamDescriptor& BaseController::GetParamDescriptor(std::uint32_t id) const
{
    if (id == kNoParamId || InternalParamIds::GetParamIndex(id) >= kGlobalParamIdBase)
        return mDescriptorProxy.GetDefaultDescriptor();
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kSlotCount)
    {
        CLog::Instance()->Log("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return mDescriptorProxy.GetDefaultDescriptor();
    }
    const std::uint32_t instrument = mSlots[IsAlternateAddressed() ? 1 : 0][slot].mInstrumentId;
    return mDescriptorProxy.GetDescriptor(instrument, InternalParamIds::GetLocalId(id));
}

std::string BaseController::GetParamName(int paramId) const
{
    return GetParamDescriptor(static_cast<std::uint32_t>(paramId)).mName;
}

namespace {
template <std::size_t N>
std::optional<std::uint32_t> ReadReserved(const std::array<std::array<std::int32_t, N>, kControllerSlotCount>& table,
                                          int key, std::uint32_t slot)
{
    if (key < 0 || static_cast<std::size_t>(key) >= N || slot >= kControllerSlotCount)
        return std::nullopt;
    const std::int32_t id = table[slot][static_cast<std::size_t>(key)];
    if (id == -1)
        return std::nullopt;
    return static_cast<std::uint32_t>(id);
}
} // namespace

std::optional<std::uint32_t> BaseController::GetReservedParamId(int key, std::uint32_t slot) const
{
    return ReadReserved(ReadTables().mReservedParamIds, key, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedVstParamId(int key, std::uint32_t slot) const
{
    return ReadReserved(ReadTables().mReservedVstParamIds, key, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedInternalParamId(int key, std::uint32_t slot) const
{
    return ReadReserved(ReadTables().mReservedInternalParamIds, key, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedParamId(int key, int slot) const
{
    return slot < 0 ? std::nullopt : GetReservedParamId(key, static_cast<std::uint32_t>(slot));
}

std::optional<std::uint32_t> BaseController::GetReservedInternalParamId(int key, int slot) const
{
    return slot < 0 ? std::nullopt : GetReservedInternalParamId(key, static_cast<std::uint32_t>(slot));
}

std::optional<std::uint32_t> BaseController::GetMidiHelperParamId(int key, std::uint32_t variant) const
{
    if (key < 0 || static_cast<std::size_t>(key) >= kMidiHelperKeyCount || variant >= kMidiHelperVariants)
        return std::nullopt;
    return ReadTables().mMidiHelperParamIds[0][static_cast<std::size_t>(key)][variant];
}

bool BaseController::IsMidiHelperVariant(std::uint32_t id, int key) const
{
    for (std::uint32_t variant = 0; variant < kMidiHelperVariants; ++variant)
        if (GetMidiHelperParamId(key, variant) == id)
            return true;
    return false;
}

BaseParameter* BaseController::ListenReservedInternalParam(int key, std::uint32_t slot, IParamListener* listener)
{
    const auto id = GetReservedInternalParamId(key, slot);
    return id ? GetParamInterfaceChecked(*id, listener) : nullptr;
}

BaseParameter* BaseController::ListenReservedParam(int key, std::uint32_t slot, IParamListener* listener)
{
    const auto id = GetReservedParamId(key, slot);
    return id ? GetParamInterfaceChecked(*id, listener) : nullptr;
}

void BaseController::UnlistenReservedInternalParam(int key, std::uint32_t slot, IParamListener* listener)
{
    if (const auto id = GetReservedInternalParamId(key, slot); id && listener != nullptr)
        ParamListenerRegistry::RemoveRegisteredListener(*id, listener);
}

void BaseController::UnlistenReservedParam(int key, std::uint32_t slot, IParamListener* listener)
{
    if (const auto id = GetReservedParamId(key, slot); id && listener != nullptr)
        ParamListenerRegistry::RemoveRegisteredListener(*id, listener);
}

BaseParameter* BaseController::GetReservedParamInterface(int key, std::uint32_t slot)
{
    const auto id = GetReservedParamId(key, slot);
    return id ? FindParameter(*id) : nullptr;
}

namespace {
const char* KeyName(const char* const* names, std::size_t count, int key)
{
    return key >= 0 && static_cast<std::size_t>(key) < count ? names[key] : "?";
}
} // namespace

BaseParameter* BaseController::GetReservedInternalParamInterface(int key, std::uint32_t slot)
{
    const auto id = GetReservedInternalParamId(key, slot);
    if (!id)
        throw std::out_of_range(std::string("ParamInterface for reserved internal ") +
                                KeyName(kReservedInternalParamNames.data(), kReservedInternalKeyCount, key) +
                                " not found");
    return FindParameter(*id);
}

BaseParameter* BaseController::GetReservedVstParamInterface(int key, std::uint32_t slot)
{
    const auto id = GetReservedVstParamId(key, slot);
    if (!id)
        throw std::out_of_range(std::string("ParamInterface for reserved vst ") +
                                KeyName(kReservedVstParamNames.data(), kReservedVstKeyCount, key) + " not found");
    return FindParameter(*id);
}

bool BaseController::IsInBulkUpdate() const
{
    for (const auto& record : mSlots[0])
        if (record.mIsBuildingView)
            return true;
    return !mInitialized || (mPresetManager != nullptr && mPresetManager->IsPresetLoading()) || mRestoringState;
}

void BaseController::SetParamName(std::uint32_t id, const std::string& title)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : FindParameter(id);
    if (parameter == nullptr || parameter->GetName() == title)
        return;
    const std::string name = title.empty() ? GetParamDescriptor(id).mDisplayName : title;
    if (parameter->GetName() == name)
        return;
    parameter->SetName(name);
    if (!InternalParamIds::IsInternalParam(id) && componentHandler != nullptr && !IsInBulkUpdate())
        componentHandler->restartComponent(Steinberg::Vst::kParamTitlesChanged);
}

void BaseController::SetParamDefaultValue(std::uint32_t id, float value)
{
    if (BaseParameter* parameter = id == kNoParamId ? nullptr : FindParameter(id))
        parameter->SetDefaultValue(value);
}

void BaseController::SetParamUnits(std::uint32_t id, const std::string& units)
{
    if (id == kNoParamId)
        return;
    if (auto* parameter = FindVstParam(id))
        CopyUtf8ToString128(units, parameter->getInfo().units, 128);
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kSlotCount)
    {
        CLog::Instance()->Log("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return;
    }
    if (auto* d = InstrumentParamDescArray::FindInstrumentDescriptors(mSlots[0][slot].mInstrumentId))
    {
        const std::uint32_t local = InternalParamIds::GetLocalId(id);
        auto& list = InternalParamIds::IsInternalParam(id) ? d->mInternalParamDescriptors : d->mVstParamDescriptors;
        const std::uint32_t index = local & kParamIndexMask;
        if (index < list.size())
            list[index].mUnit = units;
    }
}

std::optional<std::uint32_t> BaseController::GetParamIdFromName(const std::string& name,
                                                                std::uint32_t instrumentId) const
{
    return InstrumentParamDescArray::ResolveParamIdFromText(instrumentId, name);
}

bool BaseController::GetHostParamInfo(std::uint32_t id, bool& isList, std::int32_t& itemCount, std::string& title)
{
    VstParam* parameter = FindVstParam(id);
    if (parameter == nullptr)
        return false;
    isList = parameter->IsList();
    itemCount = parameter->GetItemCount();
    title = parameter->GetName();
    return true;
}

bool BaseController::WriteParamNamesXml(std::string path, std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return false;
    const std::uint32_t instrument = mSlots[0][slot].mInstrumentId;
    if (path.empty())
    {
        std::string desktop;
        GetSpecialFolderPath(kDesktopFolder, desktop);
        if (!desktop.empty() && desktop.back() == '/')
            desktop.pop_back();
        std::string name = JuceQuorvelLib::GetInstrumentName(instrument, true);
        if (name.empty())
            name = "Instrument" + std::to_string(instrument);
        path = desktop + "/" + name + "_ParamNames.xml";
    }
    try
    {
        return InstrumentParamDescArray::DumpParamNamesXml(path, instrument);
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("internal", CLog::kError, "[WriteParamNamesXml] ", e.what());
        return false;
    }
}

} // namespace Quorvel::WrapperLib
