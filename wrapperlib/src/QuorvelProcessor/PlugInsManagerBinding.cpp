// Binding a slot's host parameters to the engine parameters of its instance, the read-back
// lists through which engine values flow back to the host, and the slot operations of the
// mixer's lock protocol.
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

constexpr std::uint64_t kSavedFlags = ParamFlags::kSavedInState | ParamFlags::kSavedInPreset |
                                      ParamFlags::kSavedInPrefFile;
constexpr std::size_t kReadBackScratchBytes = 65536;

const ParamValue* ValueOf(const SlotDescription& description, std::uint32_t localId)
{
    const auto& params = IsInternalParamId(localId) ? description.mInternalParams : description.mHostParams;
    const std::uint32_t index = localId & kParamIndexMask;
    return index < params.size() && params[index] != nullptr ? &static_cast<const BaseParameter*>(params[index])->GetValue()
                                                             : nullptr;
}

bool IsChanged(const SlotDescription& description, std::uint32_t localId)
{
    const auto& changed = IsInternalParamId(localId) ? description.mInternalChanged : description.mHostChanged;
    const std::uint32_t index = localId & kParamIndexMask;
    return index < changed.size() && changed[index];
}

template <class Locks>
void LockAll(Locks& locks, std::uint32_t value, std::size_t count)
{
    for (std::size_t s = 0; s < count; ++s)
        for (std::uint32_t expected = 0; !locks[s].compare_exchange_weak(expected, value); expected = 0)
            std::this_thread::yield();
}

template <class Locks>
void UnlockAll(Locks& locks, std::size_t count)
{
    for (std::size_t s = 0; s < count; ++s)
        locks[s].store(0);
}

} // namespace

bool PlugInsManager::InitBindingParamIds(PlugInSlot& slot, const SlotDescription& description)
{
    if (!slot.mNeedsBinding)
        return true;
    slot.mNeedsBinding = false;
    ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(description.mInstrumentId));
    if (descriptors == nullptr)
        return false;
    bool result = true;
    const std::uint32_t base = description.mSlotIndex * kSlotIdStride;
    for (std::uint32_t k = 0; k < descriptors->mInternalParamDescriptors.size(); ++k)
    {
        const std::uint32_t local = k | kInternalParamBit;
        result = InitBindingParamId(slot, base + local, description.mSlotIndex, local,
                                    descriptors->mInternalParamDescriptors[k], *descriptors, description) &&
                 result;
    }
    for (std::uint32_t k = 0; k < descriptors->mVstParamDescriptors.size(); ++k)
        result = InitBindingParamId(slot, base + k, description.mSlotIndex, k, descriptors->mVstParamDescriptors[k],
                                    *descriptors, description) &&
                 result;
    return result;
}

bool PlugInsManager::InitBindingParamId(PlugInSlot& slot, std::uint32_t globalId, std::uint32_t slotIndex,
                                        std::uint32_t localId, const ParamDescriptor& descriptor,
                                        ParameterDescriptors& descriptors, const SlotDescription& description)
{
    if (slotIndex >= mSlots.size())
    {
        CLog::Instance()->Log("parameters", CLog::kError, "InitBindingParamId: slot id out of range: ", slotIndex);
        return false;
    }
    if (!slot.HasHandler() || descriptor.mProcessorIndex != slot.mProcessorId || !descriptor.IsTransmitted())
        return true;
    PlugInHandler& handler = *slot.mHandler;
    if (descriptor.mProcessorParamName.empty())
    {
        CLog::Instance()->Log("parameters", CLog::kError, "the parameter ", descriptor.mName,
                              " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    if (descriptor.mProcessorParamName == "PresetLoading")
    {
        descriptors.SetShouldBeSentToEngine(localId, false);
        return true;
    }

    std::int32_t engineId = -1;
    std::optional<std::int32_t> preId;
    if (descriptor.mTransmissionTarget == TransmissionTarget::kPreprocessor)
    {
        if (!mPreProcessorHandler)
        {
            CLog::Instance()->Log("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
            return false;
        }
        const auto& names = mPreProcessorHandler->GetNameMap();
        const auto found = names.find(descriptor.mProcessorParamName);
        if (found == names.end())
            return ReportUnboundParam(descriptors, localId, descriptor, *mPreProcessorHandler);
        engineId = found->second;
    }
    else
    {
        const auto& names = handler.GetNameMap();
        const auto found = names.find(descriptor.mProcessorParamName);
        if (found == names.end())
            return ReportUnboundParam(descriptors, localId, descriptor, handler);
        engineId = found->second;
        if (descriptor.mTransmissionTarget == TransmissionTarget::kSharedByPreAndProcessor && mPreProcessorHandler)
        {
            const auto& preNames = mPreProcessorHandler->GetNameMap();
            const auto pre = preNames.find(descriptor.mProcessorParamName);
            if (pre == preNames.end())
                return ReportUnboundParam(descriptors, localId, descriptor, *mPreProcessorHandler);
            mPreProcessorHandler->LinkPreProcessorParam(pre->second, engineId);
            preId = pre->second;
        }
    }
    if (!descriptors.SetDescriptorPlugInsBinding(localId, preId, engineId))
    {
        CLog::Instance()->Log("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
        return false;
    }
    if (descriptor.mSendToPreprocessorDuringTransition)
        handler.AddSendToPreProcessorDuringTransition(preId.value_or(engineId));
    if (descriptor.mTriggerTransition)
    {
        handler.AddTransitionTrigger(engineId);
        if (preId)
            handler.AddTransitionTrigger(*preId);
    }
    if (descriptor.HasFlag(ParamFlags::kIgnoreOnLoad))
        return true;

    if (descriptor.mDefaultValue.IsFloat())
    {
        float value = descriptor.mDefaultValue.GetFloat();
        if (mParametersModifier != nullptr)
        {
            const auto current = mParametersModifier->GetCurrentFloatValue(globalId, description);
            if (!current)
                return false;
            value = *current;
        }
        PlugInHandler& packetHandler =
            descriptor.mTransmissionTarget == TransmissionTarget::kPreprocessor && mPreProcessorHandler
                ? static_cast<PlugInHandler&>(*mPreProcessorHandler)
                : handler;
        ParameterPacket packet;
        if (!packetHandler.CreateParameterPacket(descriptor, packet, value) ||
            !handler.SetParameter(descriptor, packet.mValue))
        {
            CLog::Instance()->Log("parameters", CLog::kWarning, "set parameter failed for param ", descriptor.mName,
                                  " param id ", globalId);
            return false;
        }
        return true;
    }

    const void* bytes = descriptor.mDefaultValue.GetData();
    std::uint32_t size = static_cast<std::uint32_t>(descriptor.mDefaultValue.GetSize());
    if (mParametersModifier != nullptr)
        if (const auto data = mParametersModifier->GetCurrentData(globalId))
        {
            bytes = data->first;
            size = data->second;
        }
    if (descriptor.mTransmissionTarget == TransmissionTarget::kPreprocessor)
        return true;
    std::uint32_t length = size;
    bool sent = handler.SetParameterData(engineId, bytes, length);
    if (sent && preId)
    {
        length = size;
        sent = handler.SetParameterData(*preId, bytes, length);
    }
    if (!sent)
    {
        CLog::Instance()->Log("parameters", CLog::kWarning, "set parameter data failed for param ", descriptor.mName,
                              " param id ", globalId);
        return false;
    }
    return true;
}

bool PlugInsManager::ReportUnboundParam(ParameterDescriptors& descriptors, std::uint32_t localId,
                                        const ParamDescriptor& descriptor, const PlugInHandler& handler)
{
    if (descriptor.mTransmissionTarget != TransmissionTarget::kSharedByPreAndProcessor ||
        (descriptor.mSecondaryBinding && descriptor.mPlugInsBinding != -1))
    {
        if (descriptors.IsReservedParam(localId))
        {
            descriptors.SetShouldBeSentToEngine(localId, false);
            return true;
        }
        CLog::Instance()->Log("parameters", CLog::kError, "param `", descriptor.mProcessorParamName,
                              "` not found in the engine `", handler.GetName(), "`. Meaning VST not recognized");
        return false;
    }
    CLog::Instance()->Log("parameters", CLog::kError, "param `", descriptor.mProcessorParamName,
                          "` with flag `SharedByPreAndProcessor` not found in the engine `", handler.GetName(),
                          "`. PreProcessorParamId is: `",
                          descriptor.mSecondaryBinding ? std::to_string(*descriptor.mSecondaryBinding) : "nullop",
                          "`. ProcessorParamId is: `", descriptor.mPlugInsBinding, "`");
    return false;
}

bool PlugInsManager::BindSlotParams(PlugInSlot& slot, bool fromPreset, const SlotDescription& description,
                                    const ParameterPushHook& hook)
{
    if (!slot.HasHandler())
        return true;
    PlugInHandler& handler = *slot.mHandler;
    const std::uint32_t slotIndex = description.mSlotIndex;
    ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(description.mInstrumentId));
    if (descriptors == nullptr)
    {
        CLog::Instance()->Log("parameters", CLog::kError,
                              "[XML] Binding between vst3 and engine parameters FAILED for slot ", slotIndex);
        return false;
    }

    // 2. The engine hears that a preset is loading.
    std::optional<ParamDescriptor> presetLoading;
    if (mParametersModifier != nullptr && slotIndex <= 2)
    {
        const int table = mParametersModifier->GetInternalParamTableSelector();
        const auto* ids = mParametersModifier->GetInternalParamIds(table, slotIndex);
        const std::int32_t id = ids != nullptr ? (*ids)[IParametersModifier::kPresetLoadingEntry] : -1;
        if (id != -1)
        {
            const auto uid = static_cast<std::uint32_t>(id);
            const ParamDescriptor* d = nullptr;
            if (GetSlotFromParamId(uid) >= mSlots.size())
                CLog::Instance()->Log("internal", CLog::kError, "out of range param id ", uid,
                                      ". Deduced slot id :", GetSlotFromParamId(uid));
            else
                d = &descriptors->GetDescriptor(GetLocalParamId(uid));
            if (d != nullptr)
            {
                const auto& names = handler.GetNameMap();
                const auto engine = names.find(d->mProcessorParamName);
                const auto pre = handler.FindPreProcessorParamId(d->mProcessorParamName);
                if (engine != names.end() || pre)
                {
                    presetLoading = *d;
                    if (engine != names.end())
                    {
                        presetLoading->mPlugInsBinding = engine->second;
                        presetLoading->mSecondaryBinding = pre;
                        presetLoading->mTransmissionTarget =
                            pre ? TransmissionTarget::kSharedByPreAndProcessor : TransmissionTarget::kProcessor;
                    }
                    else
                    {
                        presetLoading->mPlugInsBinding = *pre;
                        presetLoading->mSecondaryBinding.reset();
                        presetLoading->mTransmissionTarget = TransmissionTarget::kPreprocessor;
                    }
                    handler.SetParameter(*presetLoading, 1.0f);
                }
            }
        }
    }

    // 3. Everything that sounds stops.
    bool soundsOffResult = true;
    if (const auto soundsOff = descriptors->FindParamIdByName("VST3_CtrlAllSoundsOff"))
    {
        const ParamDescriptor& d = descriptors->GetDescriptor(*soundsOff);
        const auto& names = handler.GetNameMap();
        const auto engine = names.find(d.mProcessorParamName);
        if (engine != names.end())
        {
            if (d.mPlugInsBinding < 0 || !d.mSecondaryBinding)
                soundsOffResult = descriptors->SetDescriptorPlugInsBinding(
                    *soundsOff, handler.FindPreProcessorParamId(d.mProcessorParamName), engine->second);
            handler.SetParameter(d, 1.0f);
            handler.SetParameter(d, 0.0f);
        }
    }

    // 4. Descriptors.
    const bool bindingResult = InitBindingParamIds(slot, description);
    // Two host parameters may share one engine parameter (all sounds off is the engine's all
    // notes off): the engine's outgoing values belong to all notes off.
    if (const auto notesOff = descriptors->FindParamIdByName("VST3_CtrlAllNotesOff"))
    {
        const ParamDescriptor& d = descriptors->GetDescriptor(*notesOff);
        if (d.mPlugInsBinding >= 0)
            descriptors->SetDescriptorPlugInsBinding(*notesOff, d.mSecondaryBinding, d.mPlugInsBinding);
    }

    // 5. Read-back lists, rebuilt when the slot's processor changed.
    if (slotIndex < kMaxSlots && slot.mProcessorId != mReadBackLists[1 - mWrittenSet][slotIndex].mProcessorId)
    {
        LockAll(mParamLocks, 1, kMaxSlots);
        ReadBackRecord& written = mReadBackLists[mWrittenSet][slotIndex];
        ReadBackRecord& published = mReadBackLists[1 - mWrittenSet][slotIndex];
        written = ReadBackRecord{};
        written.mProcessorId = slot.mProcessorId;
        bool hasData = false;
        for (const auto& [localId, d] : descriptors->mEngineListeners)
        {
            if (d->mProcessorParamName.empty() || d->mPlugInsBinding < 0)
                continue;
            ReadBackEntry entry;
            entry.mLocalId = localId;
            entry.mEngineId = d->mPlugInsBinding;
            if (const ParamValue* value = ValueOf(description, localId))
                entry.mValue = *value;
            hasData = hasData || !entry.mValue.IsFloat();
            entry.mValueCount = d->mTransmissionTarget == TransmissionTarget::kPreprocessor
                                    ? handler.GetProcessorValueCount(d->mPlugInsBinding)
                                    : handler.GetDiscreteValueCount(d->mPlugInsBinding);
            (d->HasFlag(kSavedFlags) ? written.mSaved : written.mOther).push_back(std::move(entry));
        }
        published = written;
        if (hasData && mReadBackScratch.size() < kReadBackScratchBytes)
            mReadBackScratch.resize(kReadBackScratchBytes);
        UnlockAll(mParamLocks, kMaxSlots);
    }

    // 6. Values: the slot's parameter objects, else the controller's current values.
    const std::uint32_t base = slotIndex * kSlotIdStride;
    hook();
    std::vector<std::pair<const ParamDescriptor*, float>> floats;
    struct DataItem
    {
        std::int32_t mEngineId;
        const void* mBytes;
        std::uint32_t mSize;
    };
    std::vector<DataItem> data;
    // The push lists hold indices without the internal bit.
    const auto pushFloats = [&](const std::vector<ParameterDescriptors::IdDescriptor>& list, bool internal) {
        for (const auto& [index, d] : list)
        {
            const std::uint32_t localId = internal ? (index | kInternalParamBit) : index;
            if (d->HasFlag(ParamFlags::kOptimizeLoad) && !IsChanged(description, localId) && mTransitionKind == 0)
                continue;
            float v = 0.0f;
            if (const ParamValue* value = ValueOf(description, localId))
                v = GetParamValueFloat(value);
            else if (const auto current = mParametersModifier != nullptr
                                              ? mParametersModifier->GetCurrentFloatValue(base + localId, description)
                                              : std::nullopt)
                v = *current;
            else if (d->mDefaultValue.IsFloat())
                v = d->mDefaultValue.GetFloat();
            handler.ToEngineValue(*d, v);
            floats.emplace_back(d, v);
        }
    };
    const auto& internalFloats = fromPreset ? descriptors->mInternalFloatEngineLists.mPreset
                                            : descriptors->mInternalFloatEngineLists.mState;
    const auto& internalData = fromPreset ? descriptors->mInternalDataEngineLists.mPreset
                                          : descriptors->mInternalDataEngineLists.mState;
    const auto& hostFloats = fromPreset ? descriptors->mVstEngineLists.mPreset : descriptors->mVstEngineLists.mState;
    pushFloats(internalFloats, true);
    for (const auto& [index, d] : internalData)
    {
        const std::uint32_t localId = index | kInternalParamBit;
        if (const ParamValue* value = ValueOf(description, localId))
            data.push_back({d->mPlugInsBinding, value->GetData(), static_cast<std::uint32_t>(value->GetSize())});
        else if (const auto current = mParametersModifier != nullptr ? mParametersModifier->GetCurrentData(base + localId)
                                                                     : std::nullopt)
            data.push_back({d->mPlugInsBinding, current->first, current->second});
        else
            data.push_back({d->mPlugInsBinding, d->mDefaultValue.GetData(),
                            static_cast<std::uint32_t>(d->mDefaultValue.GetSize())});
    }
    pushFloats(hostFloats, false);
    if (mParametersModifier != nullptr)
        for (const auto& [id, value] : mParametersModifier->GetPolyphonyLimiterValues(slotIndex))
        {
            const ParamDescriptor& d = descriptors->GetDescriptor(GetLocalParamId(id));
            if (!d.IsTransmitted() || d.mName.empty())
                continue;
            float v = value;
            handler.ToEngineValue(d, v);
            floats.emplace_back(&d, v);
        }
    hook();
    for (const DataItem& item : data)
    {
        std::uint32_t size = item.mSize;
        handler.SetParameterData(item.mEngineId, item.mBytes, size);
    }
    for (const auto& [d, v] : floats)
        handler.SetParameter(*d, v);
    hook();

    // 7. Loading is over.
    if (presetLoading)
        handler.SetParameter(*presetLoading, 0.0f);
    handler.Reset();

    const bool result = soundsOffResult && bindingResult;
    if (result)
        CLog::Instance()->Log("parameters", CLog::kNotice, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLog::Instance()->Log("parameters", CLog::kError,
                              "[XML] Binding between vst3 and engine parameters FAILED for slot ", slotIndex);

    // 9. One whole block through the first interface version's call, as engines expect once bound.
    if (handler.IsInitialized() && handler.GetProcessor() != nullptr)
    {
        const Info_V6& info = handler.GetInfo();
        const std::uint32_t frames = info.mLatency;
        const std::array<std::uint32_t, 3> counts{info.mInputChannels, info.mOutputChannels,
                                                  info.mAdditionalOutputChannels};
        for (std::size_t k = 0; k < 3; ++k)
        {
            mBindingBuffers[k].assign(counts[k], std::vector<float>(frames, 0.0f));
            mBindingPointers[k].clear();
            for (auto& buffer : mBindingBuffers[k])
                mBindingPointers[k].push_back(buffer.data());
        }
        if (!mBindingContext)
            mBindingContext = std::make_unique<ProcessDataWithBuffers>();
        ProcessDataWithBuffers& context = *mBindingContext;
        context.mInputs = counts[0] != 0 ? mBindingPointers[0].data() : nullptr;
        context.mInputCount = counts[0];
        context.mOutputs = mBindingPointers[1].data();
        context.mOutputCount = counts[1];
        context.mAdditionalOutputs = counts[2] != 0 ? mBindingPointers[2].data() : nullptr;
        context.mAdditionalOutputCount = counts[2];
        context.mFrameCount = frames;
        context.mSampleRateV1 = mSampleRate;
        context.mTempoV1 = 120.0f;
        context.mSampleRate = mSampleRate;
        context.mTempo = 120.0f;
        handler.GetProcessor()->ProcessHostBlock(&context);
    }
    return result;
}

std::array<ReadBackRecord, PlugInsManager::kMaxSlots>& PlugInsManager::SwapReadBackLists()
{
    if (mReadBackChanged.load())
    {
        LockAll(mParamLocks, 2, kMaxSlots);
        mWrittenSet = 1 - mWrittenSet;
        mReadBackChanged.store(false);
        UnlockAll(mParamLocks, kMaxSlots);
    }
    return mReadBackLists[1 - mWrittenSet];
}

void PlugInsManager::ReadBackEngineValue(ReadBackEntry& entry, PlugInHandler& handler)
{
    if (entry.mValue.IsFloat())
    {
        float value = 0.0f;
        if (handler.GetParameter(entry.mEngineId, value))
            entry.mValue.SetFloat(value);
        return;
    }
    if (mReadBackScratch.empty())
        return;
    auto length = static_cast<std::uint32_t>(mReadBackScratch.size());
    if (!handler.GetParameterData(entry.mEngineId, mReadBackScratch.data(), length) || length > mReadBackScratch.size())
        return;
    // Only where the value's storage takes the bytes as it is: the audio thread never allocates.
    const std::uint64_t capacity = entry.mValue.GetHeapCapacity();
    const bool fits = length <= ParamValue::kInlineCapacity
                          ? entry.mValue.GetKind() != ParamValue::kHeapData
                          : capacity >= length && capacity <= 2ull * length;
    if (fits)
        entry.mValue.StoreBytes(mReadBackScratch.data(), length);
}

bool PlugInsManager::ReadBackSlot(std::uint32_t slot)
{
    if (slot >= mSlots.size())
        return false;
    PlugInHandler* handler = mSlots[slot].mHandler.get();
    std::uint32_t expected = 0;
    if (handler == nullptr || !mParamLocks[slot].compare_exchange_strong(expected, 1))
        return false;
    ReadBackRecord& record = mReadBackLists[mWrittenSet][slot];
    for (ReadBackEntry& entry : record.mSaved)
        ReadBackEngineValue(entry, *handler);
    if (mParametersModifier != nullptr && mParametersModifier->ReadsSecondReadBackList(slot))
        for (ReadBackEntry& entry : record.mOther)
            ReadBackEngineValue(entry, *handler);
    mReadBackChanged.store(true);
    mParamLocks[slot].store(0);
    return true;
}

PlugInHandler* PlugInsManager::GetSlotHandler(std::uint32_t slot)
{
    if (slot >= mSlots.size())
    {
        CLog::Instance()->Log("process", CLog::kError, "invalid processor slot id");
        return nullptr;
    }
    return mSlots[slot].mHandler.get();
}

void PlugInsManager::RemoveProcessorFromSlot(std::uint32_t slot)
{
    if (slot >= mOutgoingSlots.size())
        return;
    mOutgoingWaiting[slot].store(true);
    for (std::uint32_t expected = 0; !mOutgoingProcessLocks[slot].compare_exchange_strong(expected, 2); expected = 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mOutgoingWaiting[slot].store(false);
    if (mOutgoingSlots[slot].HasHandler())
    {
        PlugInSlot moved = std::move(mOutgoingSlots[slot]);
        AddToCacheOrDestroy(std::move(moved));
        if (moved.HasHandler())
            moved.Clear();
    }
    mOutgoingProcessLocks[slot].store(0);
}

bool PlugInsManager::SetSampleRate(float sampleRate, std::optional<std::uint32_t> fixedBlockSize)
{
    mSampleRate = sampleRate;
    mFixedBlockSize = fixedBlockSize;
    for (auto* set : {&mSlots, &mOutgoingSlots, &mPendingSlots})
        for (auto& slot : *set)
            SetUpPluginSlot(slot);
    for (auto* set : {&mSlots, &mOutgoingSlots, &mPendingSlots})
        for (auto& slot : *set)
            if (slot.HasHandler())
                slot.mHandler->Reset();
    return true;
}

} // namespace Quorvel::WrapperLib
