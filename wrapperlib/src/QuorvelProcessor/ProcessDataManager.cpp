// Construction, set-up and the per-block audio wiring of the process data manager.
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cstring>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

// Into the context's own channel table when it has one, else the context uses the host's.
void CopyChannels(float**& table, float** host, std::uint32_t count)
{
    if (table == nullptr)
    {
        table = host;
        return;
    }
    for (std::uint32_t c = 0; c < count; ++c)
        table[c] = host[c];
}

} // namespace

ProcessDataManager::ProcessDataManager() : mQueues(std::make_unique<SlotQueues[]>(kQueueSlots))
{
    mScratchPairs.resize(100);
    mScratchSet.reserve(128);
    for (auto& streams : mFeedbackStreams)
        streams = std::make_unique<std::vector<FeedbackStream>>();
}

ProcessDataManager::~ProcessDataManager()
{
    CLog::Instance()->Log("exit", CLog::kDebug, "In : ", "~ProcessDataManager");
    for (std::uint32_t slot = 0; slot < kQueueSlots; ++slot)
        ClearSlotQueues(slot, true);
    CLog::Instance()->Log("exit", CLog::kDebug, "Out : ", "~ProcessDataManager");
}

void ProcessDataManager::SetUp(IEngineController* controller, PlugInsManager* slotManager)
{
    if (controller == nullptr)
        return;
    if (mController != nullptr)
        CLog::Instance()->Log("internal", CLog::kError,
                              "second call to this function processDataManager::SetUp should not happen");
    mController = controller;
    mIsSetUp.store(true);
    if (const auto id = controller->GetReservedInternalParamId(IEngineController::kReservedMidiChannel, 0))
        mMidiChannel = {*id, true};
    else
        CLog::Instance()->Log("internal", CLog::kError, "Couldn't find \"MIDI Channel\" reserved param.");
    if (const auto id = controller->GetReservedParamId(IEngineController::kReservedKeyboardNote, 0))
        mKeyboardNoteBase[0] = {*id, true};
    mSlotManager = slotManager;
}

void ProcessDataManager::PrepareSlot(std::uint32_t slot)
{
    if (mController == nullptr || slot >= kMirroredSlots)
        return;
    const std::int32_t instrument = mController->GetSlotInstrument(slot);
    if (instrument == 0)
        return;
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(instrument));
    if (descriptors == nullptr)
        return;
    mSlotDescriptors[slot].mDescriptors.store(descriptors);
    mSlotDescriptors[slot].mInstrumentId.store(instrument);

    auto& host = mHostMirrors[slot];
    host.resize(descriptors->GetVstParamCount());
    for (std::uint32_t i = 0; i < host.size(); ++i)
    {
        const float value = mController->GetParamValue(MakeSlotParamId(slot, i));
        std::memcpy(&host[i], &value, sizeof(value));
    }
    auto& internal = mInternalMirrors[slot];
    internal.resize(descriptors->GetInternalParamCount());
    for (std::uint32_t i = 0; i < internal.size(); ++i)
        if (const ParamValue* raw = mController->GetParamRawValue(MakeSlotParamId(slot, i | kInternalParamBit)))
            if (raw->GetSize() == 4)
                std::memcpy(&internal[i], raw->GetData(), 4);

    if (const auto id = descriptors->FindParamIdByName("VST3_CtrlAllSoundsOff"))
        mAllSoundsOff = {*id, true};
    if (const auto id = descriptors->FindParamIdByName("VST3_CtrlAllNotesOff"))
        mAllNotesOff = {*id, true};
    if (const auto id = mController->GetReservedParamId(IEngineController::kReservedKeyboardNote, slot))
        mKeyboardNoteBase[slot] = {*id, true};
}

void ProcessDataManager::ClearSlotQueues(std::uint32_t slot, bool all)
{
    if (slot >= kQueueSlots)
        return;
    SlotQueues& q = mQueues[slot];
    DataPacket packet;
    while (q.mMessageInputQueue.Pop(packet))
        delete[] static_cast<const std::uint8_t*>(packet.mData);
    while (q.mReleaseQueue.Pop(packet))
        if (packet.mFromArena == MessageStorage::kHeap)
            delete[] static_cast<const std::uint8_t*>(packet.mData);
    q.mParamInputQueue.Discard();
    q.mForwardedParamQueue.Discard();
    if (all)
    {
        q.mUiMidiQueue.Discard();
        q.mDeferredMidiQueue.Discard();
    }
    while (DataPacket* message = q.mMessageOutputQueue.Front())
    {
        if (message->mFromArena == MessageStorage::kArena && !mArenas[slot].IsOldest(message->mData))
        {
            // Out of order: the arena cannot be trusted any more; start it afresh (the slot is not
            // processed while its queues are cleared).
            CLog::Instance()->Log("message", CLog::kError, "forgot to free");
            q.mMessageOutputQueue.Discard();
            mArenas[slot].Reset();
            break;
        }
        ReleaseMessage(slot, *message);
        q.mMessageOutputQueue.PopFront();
    }
    q.mParamOutputQueue.Discard();
}

void ProcessDataManager::ResizeFeedbackStreams(std::uint32_t slot, std::uint32_t count)
{
    if (slot >= kQueueSlots)
        return;
    auto replacement = std::make_unique<std::vector<FeedbackStream>>(count);
    mFeedbackStreams[slot] = std::move(replacement);
}

const ParameterDescriptors* ProcessDataManager::DescriptorsOfSlot(std::uint32_t slot) const noexcept
{
    return slot < kQueueSlots ? mSlotDescriptors[slot].mDescriptors.load(std::memory_order_acquire) : nullptr;
}

const ParamDescriptor* ProcessDataManager::FindLocalDescriptor(const ParameterDescriptors* descriptors,
                                                               std::uint32_t localId) noexcept
{
    if (descriptors == nullptr)
        return nullptr;
    const std::uint32_t index = localId & kParamIndexMask;
    if (IsInternalParamId(localId))
        return index < descriptors->mInternalParamDescriptors.size() ? &descriptors->mInternalParamDescriptors[index]
                                                                     : nullptr;
    return index < descriptors->mVstParamDescriptors.size() ? &descriptors->mVstParamDescriptors[index] : nullptr;
}

void ProcessDataManager::ClearListCounts(ProcessDataWithBuffers& context) noexcept
{
    context.mMidiInputCount = 0;
    context.mMidiOutputCount = 0;
    context.mParameterInputCount = 0;
    context.mParameterOutputCount = 0;
    context.mDataOutputCount = 0;
    context.mDataInputCount = 0;
}

const ParamDescriptor* ProcessDataManager::FindDescriptor(std::uint32_t id) const noexcept
{
    return FindLocalDescriptor(DescriptorsOfSlot(GetSlotFromParamId(id)), GetLocalParamId(id));
}

std::uint32_t* ProcessDataManager::MirrorOf(std::uint32_t id)
{
    const std::uint32_t slot = GetSlotFromParamId(id);
    if (slot >= kMirroredSlots)
        return nullptr;
    const std::uint32_t local = GetLocalParamId(id);
    auto& mirror = IsInternalParamId(local) ? mInternalMirrors[slot] : mHostMirrors[slot];
    const std::uint32_t index = local & kParamIndexMask;
    return index < mirror.size() ? &mirror[index] : nullptr;
}

float ProcessDataManager::GetMirror(std::uint32_t id) const
{
    const std::uint32_t* word = const_cast<ProcessDataManager*>(this)->MirrorOf(id);
    float value = 0.0f;
    if (word != nullptr)
        std::memcpy(&value, word, sizeof(value));
    return value;
}

bool ProcessDataManager::SetUpQuorvelProcessData(const Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& context,
                                                 std::uint32_t slot, PlugInHandler& handler, bool withParameters)
{
    if (slot >= kQueueSlots)
    {
        mFaults.mWrongSlot.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ClearListCounts(context);
    SetUpAudio(host, context, handler);
    bool result = true;
    if (withParameters)
        result = SetUpParams(host.inputParameterChanges, context, slot, handler,
                             host.processMode == Steinberg::Vst::kOffline);
    context.mMidiOutputCount = 0;
    const std::uint32_t ports = handler.GetInfo().mMidiOutputPorts;
    if (ports > ProcessDataWithBuffers::kMaxMidiOutputPorts)
        mFaults.mTooManyPorts.fetch_add(1, std::memory_order_relaxed);
    const std::uint32_t used = std::min(ports, ProcessDataWithBuffers::kMaxMidiOutputPorts);
    context.mMidiOutputPortCount = used;
    if (context.mMidiOutputPorts != nullptr)
        for (std::uint32_t p = 0; p < used; ++p)
            context.mMidiOutputPorts[p]->mCount = 0;
    return result;
}

void ProcessDataManager::SetUpAudio(const Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& context,
                                    PlugInHandler& handler)
{
    const Info_V6& info = handler.GetInfo();
    const bool feedsMain = !(info.mAdditionalInputChannels > 0 && info.mInputChannels == 0);
    context.mFrameCount = static_cast<std::uint32_t>(std::max(host.numSamples, 0));
    const std::uint32_t outputs =
        host.numOutputs > 0 && host.outputs != nullptr ? static_cast<std::uint32_t>(host.outputs[0].numChannels) : 0;

    std::uint32_t mainCount = 0;
    std::uint32_t auxCount = 0;
    const bool hasInput = host.numInputs > 0 && host.inputs != nullptr;
    if (hasInput)
    {
        if (!feedsMain)
            auxCount = static_cast<std::uint32_t>(host.inputs[0].numChannels);
        else if (info.mVersion != 0)
        {
            mainCount = static_cast<std::uint32_t>(host.inputs[0].numChannels);
            auxCount = host.numInputs > 1 ? static_cast<std::uint32_t>(host.inputs[1].numChannels) : 0;
        }
    }
    // Never more channels than the processor declared: the sub-block machinery refuses the
    // block otherwise.
    mainCount = std::min(mainCount, info.mInputChannels);
    auxCount = std::min(auxCount, info.mAdditionalInputChannels);

    if (outputs != 0)
    {
        if (mainCount == 0)
        {
            context.mInputCount = 0;
            context.mInputs = nullptr;
        }
        else if (mainCount <= 2 && host.inputs[0].channelBuffers32 != nullptr &&
                 host.inputs[0].channelBuffers32[0] != nullptr)
        {
            CopyChannels(context.mInputs, host.inputs[0].channelBuffers32, mainCount);
            context.mInputCount = mainCount;
        }
        else
        {
            if (mainCount > 2)
                mFaults.mUnsupportedChannels.fetch_add(1, std::memory_order_relaxed);
            context.mInputCount = 0;
            context.mInputs = nullptr;
        }

        if (outputs == 1 || outputs == 2)
        {
            const std::uint32_t count = std::min(outputs, info.mOutputChannels);
            if (host.outputs[0].channelBuffers32 != nullptr)
            {
                CopyChannels(context.mOutputs, host.outputs[0].channelBuffers32, count);
                context.mOutputCount = count;
            }
        }
        else
            mFaults.mUnsupportedChannels.fetch_add(1, std::memory_order_relaxed);

        const Steinberg::Vst::AudioBusBuffers* auxBus =
            !hasInput ? nullptr : feedsMain ? (host.numInputs > 1 ? &host.inputs[1] : nullptr) : &host.inputs[0];
        if (auxCount == 0 || auxCount > 2 || auxBus == nullptr || auxBus->numChannels == 0 ||
            auxBus->channelBuffers32 == nullptr || auxBus->channelBuffers32[0] == nullptr)
        {
            if (auxCount > 2)
                mFaults.mUnsupportedChannels.fetch_add(1, std::memory_order_relaxed);
            context.mAdditionalInputCount = 0;
        }
        else
        {
            CopyChannels(context.mAdditionalInputs, auxBus->channelBuffers32, auxCount);
            context.mAdditionalInputCount = auxCount;
        }
    }
    else
        context.mOutputCount = 0;

    const auto feedback = static_cast<std::uint32_t>(handler.GetFeedbackBufferCount());
    context.mAdditionalOutputCount = feedback;
    if (feedback != 0)
        context.mAdditionalOutputs = const_cast<float**>(handler.GetFeedbackBuffers());
}

} // namespace Quorvel::WrapperLib
