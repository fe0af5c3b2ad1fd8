// Parameter traffic: values pushed by the message thread, the host's automation (with learned
// controllers, momentary triggers and mapping expansion) and values forwarded between slots, all
// turned into the parameter and data packets of a slot's process context.
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

constexpr std::uint32_t kParamCapacity = ProcessDataWithBuffers::kParameterInputCapacity;
constexpr std::uint32_t kDataCapacity = ProcessDataWithBuffers::kDataInputCapacity;
// The centre of a relative controller (64 of 127).
constexpr float kRelativeCentre = 0.503937f;
constexpr int kMaxLinkHops = 8;

std::uint32_t FreePackets(const ProcessDataWithBuffers& context)
{
    return context.mParameterInputCount >= kParamCapacity ? 0 : kParamCapacity - context.mParameterInputCount;
}

// A 0..1 value as a 7-bit MIDI byte, rounded (so that v/127 comes back as v).
std::uint32_t ToMidiByte(float value)
{
    const float scaled = std::round(std::clamp(value, 0.0f, 1.0f) * 127.0f);
    return static_cast<std::uint32_t>(scaled);
}

// The descriptor of a controller id on the message thread, through the registry.
const ParamDescriptor* LookUpDescriptor(IEngineController& controller, std::uint32_t id)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(
        static_cast<std::uint32_t>(controller.GetSlotInstrument(GetSlotFromParamId(id))));
    return ProcessDataManager::FindLocalDescriptor(descriptors, GetLocalParamId(id));
}

} // namespace

bool ProcessDataManager::PushParamDataToProcessorFromUIThread(std::uint32_t id, const void* bytes, std::uint32_t size)
{
    if (!mIsSetUp.load())
        CLog::Instance()->Log("message", CLog::kError, "you need to call setup first to use the base processor ptr");
    if (mController == nullptr)
        return false;
    const std::uint32_t slot = GetSlotFromParamId(id);
    if (slot >= mController->GetSlotCount())
    {
        CLog::Instance()->Log("internal", CLog::kError, "out of range slot id ", "\n[LOG] ## outSlotId = ", slot,
                              "\n[LOG] ## mSlotNb = ", mController->GetSlotCount());
        CLog::Instance()->Log("internal", CLog::kError, "out of range param id ", id, "\n[LOG] ## slot_id = ", slot);
        return false;
    }
    const ParamDescriptor* descriptor = LookUpDescriptor(*mController, id);
    if (descriptor == nullptr || descriptor->mName.empty())
    {
        CLog::Instance()->Log("internal", CLog::kError,
                              "message could not be delivered because descriptor does not exist for param ", id);
        return false;
    }
    float value = 0.0f;
    if (bytes != nullptr && size >= sizeof(float))
        std::memcpy(&value, bytes, sizeof(value));

    if (!descriptor->IsTransmitted())
    {
        Reserved base = slot < kMirroredSlots ? mKeyboardNoteBase[slot] : Reserved{};
        if (!base.mFound)
            if (const auto found = mController->GetReservedParamId(IEngineController::kReservedKeyboardNote, slot))
                base = {*found, true};
        if (base.mFound && id >= base.mId && id < base.mId + 128)
        {
            const std::uint32_t velocity = ToMidiByte(value);
            MIDIPacket packet;
            packet.mData[0] = velocity % 256 != 0 ? 0x90 : 0x80;
            packet.mData[1] = static_cast<std::uint8_t>((id - base.mId) % 128);
            packet.mData[2] = static_cast<std::uint8_t>(velocity % 128);
            if (slot == 0)
                for (std::uint32_t s = 0; s < kQueueSlots; ++s)
                    mQueues[s].mUiMidiQueue.Push(packet);
            else
                mQueues[slot].mUiMidiQueue.Push(packet);
            return true;
        }
        CLog::Instance()->Log("internal", CLog::kInfo, "this message is not handled yet for param ", descriptor->mName);
        return true;
    }
    if (size > descriptor->mDefaultValue.GetSize() && !descriptor->HasFlag(ParamFlags::kVariableSize))
    {
        CLog::Instance()->Log("internal", CLog::kError, "message and data size are not coherent for param ",
                              descriptor->mName);
        return false;
    }
    if ((id & kParamIndexMask) >= kGlobalParamIdBase)
    {
        CLog::Instance()->Log("process", CLog::kError, "Slot id not defined ", slot);
        return false;
    }
    // The slot's handler is only touched while the engine does not run (then nothing else does).
    const auto stoppedHandler = [&]() -> PlugInHandler* {
        if (mSlotManager == nullptr || slot >= mSlotManager->GetSlots().size())
            return nullptr;
        return mSlotManager->GetSlots()[slot].mHandler.get();
    };

    if (descriptor->mDefaultValue.IsFloat())
    {
        if (mController->IsEngineRunning())
        {
            if (mQueues[slot].mParamInputQueue.Push(UiParam{mController->GetSlotInstrument(slot), id, value}))
                return true;
            CLog::Instance()->Log("message", CLog::kError, "PushParamDataToProcessorFromUIThread",
                                  " Push failed in mParamInputQueue for param ", descriptor->mName);
            return false;
        }
        ParameterPacket packet;
        PlugInHandler* handler = stoppedHandler();
        if (handler != nullptr && mSlotManager->CreateParameterPacketForSlot(slot, *descriptor, packet, value))
        {
            handler->SetParameterValue(packet);
            return true;
        }
        CLog::Instance()->Log("message", CLog::kError, "PushParamDataToProcessorFromUIThread",
                              " CreateParamPacket failed for param ", descriptor->mName);
        return false;
    }

    CLog::Instance()->Log("parameters", CLog::kInfo, "Controller::pushToProcessQueue Data (", descriptor->mName, ")");
    if (!mController->IsEngineRunning())
    {
        PlugInHandler* handler = stoppedHandler();
        if (handler == nullptr)
            return false;
        std::uint32_t length = size;
        return handler->SetParameterData(descriptor->mPlugInsBinding, bytes, length);
    }
    auto* copy = new std::uint8_t[std::max<std::uint32_t>(size, 1)];
    if (bytes != nullptr && size > 0)
        std::memcpy(copy, bytes, size);
    CLog::Instance()->Log("message", CLog::kDebug, "ProcessDataManager:", __LINE__,
                          " [PushParamDataToProcessorFromUIThread] ", " Push on message queue ", descriptor->mName,
                          " : data ");
    DataPacket packet;
    packet.mId = descriptor->mPlugInsBinding;
    packet.mFromArena = MessageStorage::kHeap;
    packet.mSize = size;
    packet.mData = copy;
    if (mQueues[slot].mMessageInputQueue.Push(packet))
        return true;
    delete[] copy;
    CLog::Instance()->Log("message", CLog::kError, "PushParamDataToProcessorFromUIThread",
                          " Push failed in mMessageInputQueue for param ", descriptor->mName);
    return false;
}

bool ProcessDataManager::AppendPacket(ProcessDataWithBuffers& context, const ParamDescriptor& descriptor,
                                      PlugInHandler& handler, float value, std::int32_t offset)
{
    ParameterPacket packet;
    if (!handler.CreateParameterPacketSilently(descriptor, packet, value))
    {
        mFaults.mPacketFailures.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (context.mParameterInputCount >= kParamCapacity)
    {
        mFaults.mParamInputOverflow.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    context.mParameterInputs[context.mParameterInputCount++] = ParameterPacket{packet.mId, offset, packet.mValue};
    if (descriptor.mSecondaryBinding)
    {
        if (context.mParameterInputCount >= kParamCapacity)
        {
            mFaults.mParamInputOverflow.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        context.mParameterInputs[context.mParameterInputCount++] =
            ParameterPacket{*descriptor.mSecondaryBinding, offset, packet.mValue};
    }
    return true;
}

bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& context,
                                     std::uint32_t slot, PlugInHandler& handler, bool offline)
{
    if (slot >= kQueueSlots)
        return false;
    SlotQueues& q = mQueues[slot];

    // 1. Data messages of the message thread.
    while (context.mDataInputCount < kDataCapacity)
    {
        DataPacket* packet = q.mMessageInputQueue.Front();
        if (packet == nullptr)
            break;
        context.mDataInputs[context.mDataInputCount++] = *packet;
        q.mMessageInputQueue.PopFront();
    }

    // 2. Float values of the message thread, then values forwarded by other slots. Two packets
    // stay free for a parameter with a second engine id.
    while (FreePackets(context) >= 2)
    {
        UiParam* ui = q.mParamInputQueue.Front();
        if (ui == nullptr)
        {
            ForwardedParam* forwarded = nullptr;
            while (FreePackets(context) >= 2 && (forwarded = q.mForwardedParamQueue.Front()) != nullptr)
            {
                if (const ParamDescriptor* descriptor = FindDescriptor(forwarded->mId))
                    AppendPacket(context, *descriptor, handler, forwarded->mValue, forwarded->mOffset);
                else
                    mFaults.mOutOfRangeIds.fetch_add(1, std::memory_order_relaxed);
                q.mForwardedParamQueue.PopFront();
            }
            break;
        }
        const std::int32_t current = mController != nullptr ? mController->GetSlotInstrument(slot) : 0;
        if (ui->mInstrumentId == current)
        {
            if (const ParamDescriptor* descriptor = FindDescriptor(ui->mId))
                AppendPacket(context, *descriptor, handler, ui->mValue, 0);
            else
                mFaults.mOutOfRangeIds.fetch_add(1, std::memory_order_relaxed);
        }
        else
            mFaults.mWrongInstrumentUiParams.fetch_add(1, std::memory_order_relaxed);
        q.mParamInputQueue.PopFront();
    }

    // 3. The host's changes.
    if (changes == nullptr || changes->getParameterCount() <= 0)
        return true;
    bool result = true;
    const ParameterDescriptors* descriptors = DescriptorsOfSlot(slot);
    const std::uint32_t firstHelper = descriptors != nullptr ? descriptors->GetFirstMIDIHelper() : kNoParamId;
    const bool locked = mController != nullptr && mController->IsParamInputLocked();
    if (mMappings != nullptr && mMappings->TakeResetFlag())
        mScratchSet.clear();
    const std::int32_t slotProcessor =
        mSlotManager != nullptr && slot < mSlotManager->GetSlots().size() ? mSlotManager->GetSlots()[slot].mProcessorId
                                                                          : -1;

    const std::int32_t queues = changes->getParameterCount();
    for (std::int32_t i = 0; i < queues; ++i)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const auto h = static_cast<std::uint32_t>(queue->getParameterId());
        const std::int32_t n = queue->getPointCount();
        if (n <= 0)
            continue;

        std::uint32_t target = h;
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool learned = false;
        bool relative = false;
        std::int32_t mode = 0;
        int controller = 0;
        int channel = 0;
        const bool helper = firstHelper != kNoParamId && h >= firstHelper && h - firstHelper < kMidiHelperCount;
        if (mIsSetUp.load(std::memory_order_relaxed) && helper)
        {
            channel = static_cast<int>((h - firstHelper) / kMidiHelperControllers);
            controller = static_cast<int>((h - firstHelper) % kMidiHelperControllers);
            if (mMidiLearn == nullptr || locked)
                continue;
            const MidiLearnAssignment assignment = mMidiLearn->FindAssignment(controller, channel);
            if (!assignment.mFound || assignment.mParamId < 0)
                continue;
            target = static_cast<std::uint32_t>(assignment.mParamId);
            minimum = assignment.mMin;
            maximum = assignment.mMax;
            relative = assignment.mIsRelative;
            mode = assignment.mTakeoverMode;
            if (offline && (mode == 1 || mode == 2))
                mode = 0;
            learned = true;
        }

        const ParamDescriptor* descriptor = FindDescriptor(target);
        if (descriptor == nullptr || descriptor->mName.empty())
            continue;
        if (descriptor->IsTransmitted())
        {
            if (mSlotManager != nullptr && slot >= mSlotManager->GetSlots().size())
            {
                mFaults.mInvalidProcessorSlot.fetch_add(1, std::memory_order_relaxed);
                if (descriptor->mProcessorIndex != -1)
                    continue;
            }
            if (descriptor->mProcessorIndex != -1 && descriptor->mProcessorIndex != slotProcessor)
                continue;
            if (descriptor->mPlugInsBinding == -1)
            {
                mFaults.mNotConnected.fetch_add(1, std::memory_order_relaxed);
                mFaults.mLastNotConnectedId.store(target, std::memory_order_relaxed);
                result = false;
                continue;
            }
        }
        else if (slot != 0 && descriptor->mProcessorIndex == -1)
            continue;

        const bool expand = mMappings != nullptr && (descriptor->mMappingRoles & ParamMappingRoles::kMappable) != 0 &&
                            ((descriptor->mMappingRoles & ParamMappingRoles::kMapAssignable) != 0 || helper);
        std::uint32_t reservedStart = 0;
        bool expansionOverflow = false;
        for (std::int32_t k = 0; k < n; ++k)
        {
            std::int32_t offset = 0;
            Steinberg::Vst::ParamValue raw = 0.0;
            if (queue->getPoint(k, offset, raw) != Steinberg::kResultOk)
            {
                mFaults.mUnreadableEvents.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            float value = static_cast<float>(raw);
            if (learned)
            {
                if (relative)
                    value = std::clamp(GetMirror(target) + (value - kRelativeCentre) * (maximum - minimum), minimum,
                                       maximum);
                else
                {
                    value = value * (maximum - minimum) + minimum;
                    if (mode != 0)
                    {
                        float applied = GetMirror(target);
                        if (!mMidiLearn->ComputeTakeoverValue(controller, channel, mode, applied, value))
                            continue;
                        value = applied;
                    }
                }
            }
            if (slot == 0 && ((mAllNotesOff.mFound && target == mAllNotesOff.mId) ||
                              (mAllSoundsOff.mFound && target == mAllSoundsOff.mId)))
            {
                RouteParameterValue(context, target, offset, slot, handler, 1.0f);
                value = 0.0f;
            }
            RouteParameterValue(context, target, offset, slot, handler, value);
            ApplyMappedParameter(target, value);
            if (expand && !expansionOverflow)
                ExpandMapping(context, slot, handler, target, *descriptor, n, k, offset, value, reservedStart,
                              expansionOverflow);
        }
    }
    return result;
}

void ProcessDataManager::ExpandMapping(ProcessDataWithBuffers& context, std::uint32_t slot, PlugInHandler& handler,
                                       std::uint32_t target, const ParamDescriptor& /*descriptor*/,
                                       std::int32_t pointCount, std::int32_t point, std::int32_t offset, float value,
                                       std::uint32_t& reservedStart, bool& overflow)
{
    const std::uint32_t produced = mMappings->ExpandMappingValue(
        target, value, mScratchPairs.data(), static_cast<std::uint32_t>(mScratchPairs.size()));
    // Keep the pairs of this slot that can reach an engine.
    std::uint32_t kept = 0;
    for (std::uint32_t j = 0; j < produced; ++j)
    {
        const IParamMappingSource::Pair pair = mScratchPairs[j];
        if (GetSlotFromParamId(pair.mId) != slot)
            continue;
        const ParamDescriptor* d = FindDescriptor(pair.mId);
        if (d == nullptr || (!d->IsTransmitted() && d->mInvertedPartner == -1))
            continue;
        mScratchPairs[kept++] = pair;
    }
    const auto n = static_cast<std::uint32_t>(pointCount);
    if (point == 0)
    {
        if (FreePackets(context) < n * kept)
        {
            mFaults.mParamInputOverflow.fetch_add(1, std::memory_order_relaxed);
            overflow = true;
            return;
        }
        reservedStart = context.mParameterInputCount;
        context.mParameterInputCount += n * kept;
    }
    for (std::uint32_t j = 0; j < kept; ++j)
    {
        std::uint32_t id = mScratchPairs[j].mId;
        float v = mScratchPairs[j].mValue;
        const ParamDescriptor* d = FindDescriptor(id);
        if (!d->IsTransmitted())
        {
            id = MakeSlotParamId(slot, static_cast<std::uint32_t>(d->mInvertedPartner));
            v = 1.0f - v;
            d = FindDescriptor(id);
            if (d == nullptr)
                continue;
        }
        if (std::uint32_t* mirror = MirrorOf(id))
            std::memcpy(mirror, &v, sizeof(v));
        ParameterPacket packet;
        if (!handler.CreateParameterPacketSilently(*d, packet, v))
        {
            mFaults.mPacketFailures.fetch_add(1, std::memory_order_relaxed);
            packet.mValue = v;
        }
        const std::uint32_t position = reservedStart + static_cast<std::uint32_t>(point) + j * n;
        // Points the take-over skipped keep the first point's packet rather than an empty one.
        if (point == 0)
            for (std::uint32_t k = 0; k < n; ++k)
                context.mParameterInputs[reservedStart + k + j * n] = ParameterPacket{packet.mId, offset, packet.mValue};
        else
            context.mParameterInputs[position] = ParameterPacket{packet.mId, offset, packet.mValue};
    }
}

void ProcessDataManager::RouteParameterValue(ProcessDataWithBuffers& context, std::uint32_t id, std::int32_t offset,
                                             std::uint32_t slot, PlugInHandler& handler, float value)
{
    if (mSlotManager == nullptr)
        return;
    const ParamDescriptor* descriptor = FindDescriptor(id);
    if (descriptor == nullptr)
    {
        mFaults.mOutOfRangeIds.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    for (int hop = 0; !descriptor->IsTransmitted() && descriptor->mInvertedPartner != -1; ++hop)
    {
        if (hop == kMaxLinkHops)
            return;
        id = MakeSlotParamId(GetSlotFromParamId(id), static_cast<std::uint32_t>(descriptor->mInvertedPartner));
        value = 1.0f - value;
        descriptor = FindDescriptor(id);
        if (descriptor == nullptr)
            return;
    }
    if (!descriptor->IsTransmitted())
    {
        if ((descriptor->mHostFlags & HostParamFlags::kProgramChange) != 0 && slot < kQueueSlots)
            AddParameterPacketOnOutputQueue(slot, OutputParam{id, 0, value});
        return;
    }
    const std::uint32_t owner = GetSlotFromParamId(id);
    if (owner == slot)
    {
        AppendPacket(context, *descriptor, handler, value, offset);
        return;
    }
    if (owner < kQueueSlots)
        mQueues[owner].mForwardedParamQueue.Push(ForwardedParam{id, value, offset});
}

void ProcessDataManager::ApplyMappedParameter(std::uint32_t id, float value)
{
    for (int depth = 0; depth < kMaxLinkHops; ++depth)
    {
        if (std::uint32_t* mirror = MirrorOf(id))
            std::memcpy(mirror, &value, sizeof(value));
        if (mMappings == nullptr)
            return;
        const ParamDescriptor* descriptor = FindDescriptor(id);
        if (descriptor == nullptr || (descriptor->mMappingRoles & ParamMappingRoles::kMappable) == 0 ||
            descriptor->mMappingCount != 1 || descriptor->mMappedSlot != -1)
            return;
        std::uint32_t driver = 0;
        if (!mMappings->FindMappingParamIdAt(id, 0, driver))
            return;
        id = driver;
    }
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(std::uint32_t slot, const OutputParam& value)
{
    if (slot >= kQueueSlots)
        return false;
    if (mQueues[slot].mParamOutputQueue.Push(value))
        return true;
    mFaults.mParamOutputFull.fetch_add(1, std::memory_order_relaxed);
    return false;
}

} // namespace Quorvel::WrapperLib
