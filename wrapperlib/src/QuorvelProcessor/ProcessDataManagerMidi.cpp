// MIDI traffic into the engines (held-back, on-screen keyboard and host events under each
// slot's gate) and the collection of what an engine produced during a block.
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

constexpr std::uint32_t kMidiCapacity = ProcessDataWithBuffers::kMidiInputCapacity;

std::uint8_t ToMidiByte(float value)
{
    return static_cast<std::uint8_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 127.0f));
}

MIDIPacket MakePacket(std::uint8_t status, std::int16_t channel, std::int16_t pitch, float value, std::int32_t offset)
{
    MIDIPacket packet;
    packet.mData[0] = static_cast<std::uint8_t>(status | (static_cast<std::uint32_t>(channel) & 0x0F));
    packet.mData[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(pitch) & 0x7F);
    packet.mData[2] = ToMidiByte(value);
    packet.mSampleOffset = offset;
    packet.mLength = 3;
    return packet;
}

} // namespace

void ProcessDataManager::SetUpMidi(const Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& context,
                                   std::uint32_t slot, PlugInHandler& handler, std::uint32_t* gate)
{
    if (slot >= kQueueSlots)
        return;
    SlotQueues& q = mQueues[slot];
    const auto drain = [&](SpscRing<MIDIPacket, 1024>& ring) {
        while (*gate != kGateHolding)
        {
            MIDIPacket packet;
            if (!ring.Pop(packet))
                break;
            AddMidiPacket(slot, handler, context, packet, gate, true, 0);
        }
    };
    if (*gate != kGateHolding)
        drain(q.mDeferredMidiQueue);
    BeforeUiMidi(slot);
    if (*gate != kGateHolding)
        drain(q.mUiMidiQueue);

    Steinberg::Vst::IEventList* events = host.inputEvents;
    if (events == nullptr)
        return;
    std::int32_t count = events->getEventCount();
    const std::uint32_t free = context.mMidiInputCount >= kMidiCapacity ? 0 : kMidiCapacity - context.mMidiInputCount;
    if (count > 0 && static_cast<std::uint32_t>(count) > free)
    {
        mFaults.mTooManyMidiEvents.fetch_add(1, std::memory_order_relaxed);
        count = static_cast<std::int32_t>(free);
    }

    std::uint32_t selected = 0;
    if (mMidiChannel.mFound && mController != nullptr)
        if (const ParamValue* raw = mController->GetParamRawValue(mMidiChannel.mId))
            if (raw->GetSize() == 4 && raw->IsFloat())
            {
                float value = 0.0f;
                std::memcpy(&value, raw->GetData(), sizeof(value));
                selected = static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 16.0f);
            }

    for (std::int32_t i = 0; i < count; ++i)
    {
        Steinberg::Vst::Event event{};
        if (events->getEvent(i, event) != Steinberg::kResultOk)
        {
            mFaults.mUnreadableEvents.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        MIDIPacket packet;
        switch (event.type)
        {
        case Steinberg::Vst::Event::kNoteOnEvent:
            packet = MakePacket(0x90, event.noteOn.channel, event.noteOn.pitch, event.noteOn.velocity,
                                event.sampleOffset);
            break;
        case Steinberg::Vst::Event::kNoteOffEvent:
            packet = MakePacket(0x80, event.noteOff.channel, event.noteOff.pitch, event.noteOff.velocity,
                                event.sampleOffset);
            break;
        case Steinberg::Vst::Event::kPolyPressureEvent:
            packet = MakePacket(0xA0, event.polyPressure.channel, event.polyPressure.pitch,
                                event.polyPressure.pressure, event.sampleOffset);
            break;
        default:
            // Controllers, pitch bend and aftertouch reach the engine as parameters through the
            // controller's MIDI mapping; other events are not forwarded.
            continue;
        }
        const std::uint32_t channel = packet.mData[0] & 0x0Fu;
        if (selected == 0 || selected == channel + 1)
            AddMidiPacket(slot, handler, context, packet, gate, true, 0);
    }
}

bool ProcessDataManager::AddMidiPacket(std::uint32_t slot, PlugInHandler& /*handler*/, ProcessDataWithBuffers& context,
                                       const MIDIPacket& packet, std::uint32_t* gate, bool defer, int hookArgument)
{
    if (slot >= kQueueSlots)
        return false;
    SlotQueues& q = mQueues[slot];
    if (defer && *gate == kGateHolding)
    {
        MIDIPacket held = packet;
        held.mSampleOffset = 0;
        q.mDeferredMidiQueue.Push(held);
        return false;
    }
    const std::uint8_t status = packet.mData[0];
    const bool isNote = (status & 0xE0) == 0x80;
    const bool isNoteOn = (status & 0xF0) == 0x90 && packet.mData[2] != 0;
    bool pass = true;
    if (isNote)
    {
        const std::uint32_t note = packet.mData[1] & 0x7Fu;
        std::uint64_t& word = mHeldNotes[slot][note / 64];
        const std::uint64_t bit = std::uint64_t{1} << (note % 64);
        if (isNoteOn)
        {
            if ((word & bit) == 0)
                ++mHeldNoteCounts[slot];
            word |= bit;
        }
        else
        {
            if ((word & bit) != 0)
                --mHeldNoteCounts[slot];
            word &= ~bit;
        }
    }
    else
        pass = MayPassMidiEvent(slot, packet, hookArgument);

    if (slot != 0 && mController != nullptr && mController->GetSlotInstrument(slot) == 0 &&
        (mSlotManager == nullptr || !mController->IsEngineRunning()))
        return false;
    if (!(*gate == kGateArming && isNoteOn) && pass && context.mMidiInputCount < kMidiCapacity)
        context.mMidiInputs[context.mMidiInputCount++] = packet;
    if (defer && isNoteOn && *gate == kGateArming)
    {
        MIDIPacket held = packet;
        held.mSampleOffset = 0;
        q.mDeferredMidiQueue.Push(held);
        *gate = kGateHolding;
        return true;
    }
    return isNoteOn;
}

bool ProcessDataManager::TearDownQuorvelProcessData(ProcessDataWithBuffers& context,
                                                    const Steinberg::Vst::ProcessData& host, std::uint32_t slot,
                                                    PlugInHandler& handler, bool takeOutputs)
{
    if (slot >= kQueueSlots)
    {
        mFaults.mWrongSlot.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const ParameterDescriptors* descriptors = DescriptorsOfSlot(slot);
    if (descriptors == nullptr)
    {
        mFaults.mWrongInstrument.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (takeOutputs)
    {
        CollectDataOutputs(context, slot, *descriptors);
        if (mOverflow[slot].load(std::memory_order_acquire) == 0)
            CollectParameterOutputs(context, slot, handler, *descriptors);
    }
    context.mDataOutputCount = 0;
    context.mParameterOutputCount = 0;

    SlotQueues& q = mQueues[slot];
    for (std::uint32_t i = 0; i < context.mDataInputCount; ++i)
        if (!q.mReleaseQueue.Push(context.mDataInputs[i]))
            break;
    context.mDataInputCount = 0;

    if (takeOutputs)
        CopyFeedbackStreams(context, slot);
    SendMidiToHost(context, host, slot);
    SendKeyboardFeedback(context, slot, takeOutputs);
    return true;
}

void ProcessDataManager::SendMidiToHost(ProcessDataWithBuffers& context, const Steinberg::Vst::ProcessData& host,
                                        std::uint32_t slot)
{
    using Steinberg::Vst::Event;
    if (host.outputEvents == nullptr || !mMidiOutEnabled || mMidiOutMode == 0)
        return;
    BeforeMidiOutput(slot);
    if (mMidiOutMode == 3 || (mMidiOutMode == 1 && slot != 0) || mMidiOutSelector[slot] == 2)
        return;
    const bool input = mMidiOutMode == 1 || mMidiOutSelector[slot] == 0;
    const MIDIPacket* packets = input ? context.mMidiInputs : context.mMidiOutput;
    const std::uint32_t count = input ? context.mMidiInputCount : context.mMidiOutputCount;
    if (packets == nullptr)
        return;
    const std::uint16_t word =
        slot != 0 && (mMidiOutChannel[slot] >> 8) != 0 ? mMidiOutChannel[slot] : mMidiOutDefaultChannel;
    for (std::uint32_t i = 0; i < count && i < ProcessDataWithBuffers::kMidiOutputCapacity; ++i)
    {
        const MIDIPacket& packet = packets[i];
        const std::uint8_t type = packet.mData[0] & 0xF0;
        const auto channel = static_cast<std::int16_t>(word >= 256 ? (word & 0xFF) : (packet.mData[0] & 0x0F));
        Event event{};
        event.sampleOffset = packet.mSampleOffset;
        if (type == 0x90 && packet.mData[2] != 0)
        {
            event.type = Event::kNoteOnEvent;
            event.noteOn = {channel, packet.mData[1], 0.0f, packet.mData[2] * (1.0f / 127.0f), 0, -1};
        }
        else if (type == 0x80 || type == 0x90)
        {
            event.type = Event::kNoteOffEvent;
            event.noteOff = {channel, packet.mData[1], packet.mData[2] * (1.0f / 127.0f), -1, 0.0f};
        }
        else if (type == 0xA0 || type == 0xB0 || type == 0xD0 || type == 0xE0)
        {
            event.type = Event::kLegacyMIDICCOutEvent;
            event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
            event.midiCCOut.controlNumber = type == 0xA0   ? 131
                                            : type == 0xB0 ? packet.mData[1]
                                            : type == 0xD0 ? 128
                                                           : 129;
            event.midiCCOut.value = static_cast<Steinberg::int8>(type == 0xB0 ? packet.mData[2] : packet.mData[1]);
            event.midiCCOut.value2 = static_cast<Steinberg::int8>(type == 0xA0 || type == 0xE0 ? packet.mData[2] : 0);
        }
        else
            continue;
        host.outputEvents->addEvent(event);
    }
}

void ProcessDataManager::CollectKeyboardNotes(std::uint32_t slot, const MIDIPacket* packets, std::uint32_t count)
{
    if (packets == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const MIDIPacket& packet = packets[i];
        if ((packet.mData[0] & 0xE0) != 0x80)
            continue;
        const std::uint32_t note = packet.mData[1] & 0x7Fu;
        const bool on = (packet.mData[0] & 0xF0) == 0x90 && packet.mData[2] != 0;
        mKeyboardNotes[note] = {static_cast<std::int32_t>(mKeyboardNoteBase[slot].mId + note), packet.mSampleOffset,
                                on ? packet.mData[2] / 127.0f : 0.0f, packet.mData[0] & 0x0F};
    }
}

void ProcessDataManager::SendKeyboardFeedback(ProcessDataWithBuffers& context, std::uint32_t slot, bool takeOutputs)
{
    if (slot >= kMirroredSlots || !(takeOutputs || slot == 0) || !mKeyboardNoteBase[0].mFound ||
        !mKeyboardNoteBase[slot].mFound)
        return;
    for (KeyboardNote& entry : mKeyboardNotes)
        entry.mId = -1;
    CollectKeyboardNotes(slot, context.mMidiOutput, std::min(context.mMidiOutputCount,
                                                             ProcessDataWithBuffers::kMidiOutputCapacity));
    CollectKeyboardNotes(slot, context.mMidiInputs, std::min(context.mMidiInputCount,
                                                             ProcessDataWithBuffers::kMidiInputCapacity));
    for (const KeyboardNote& entry : mKeyboardNotes)
    {
        if (entry.mId == -1)
            continue;
        const auto id = static_cast<std::uint32_t>(entry.mId);
        AddParameterPacketOnOutputQueue(slot, {id, entry.mOffset, entry.mValue});
        if (slot != 0)
            AddParameterPacketOnOutputQueue(slot, {id - mKeyboardNoteBase[slot].mId + mKeyboardNoteBase[0].mId, 0,
                                                   entry.mValue});
    }
}

std::optional<std::uint32_t> ProcessDataManager::TranslateEngineId(const ParameterDescriptors& descriptors,
                                                                   std::int32_t engineId) noexcept
{
    const auto local = descriptors.FindPlugInsBinding(engineId);
    if (!local)
    {
        mFaults.mUnknownEngineIds.fetch_add(1, std::memory_order_relaxed);
        mFaults.mLastUnknownEngineId.store(static_cast<std::uint32_t>(engineId), std::memory_order_relaxed);
    }
    return local;
}

void ProcessDataManager::CollectDataOutputs(ProcessDataWithBuffers& context, std::uint32_t slot,
                                            const ParameterDescriptors& descriptors)
{
    SlotQueues& q = mQueues[slot];
    std::uint32_t taken = context.mDataOutputCount;
    // As many as the ring has room for; the rest of the block's messages are dropped and counted.
    const auto room = static_cast<std::uint32_t>(kMaxDataOutputs - q.mMessageOutputQueue.Size());
    if (taken > room)
    {
        mFaults.mDataOutputOverflow.fetch_add(taken - room, std::memory_order_relaxed);
        taken = room;
    }
    if (context.mDataOutputs == nullptr)
        return;
    for (std::uint32_t i = 0; i < taken; ++i)
    {
        const DataPacket& out = context.mDataOutputs[i];
        const auto local = TranslateEngineId(descriptors, out.mId);
        if (!local)
            continue;
        if (q.mMessageOutputQueue.IsFull())
        {
            mFaults.mMessageOutputFull.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const ParamDescriptor& descriptor = descriptors.GetDescriptorForQuorvelMandatoryParameter(*local);
        std::uint8_t storage = MessageStorage::kArena;
        std::uint8_t* block = mArenas[slot].Allocate(out.mSize);
        if (block == nullptr)
        {
            if (descriptor.mCanLoseMessageFromProcessor)
                continue;
            mFaults.mArenaExhausted.fetch_add(1, std::memory_order_relaxed);
            storage = MessageStorage::kPool;
            block = mPool.Allocate(out.mSize);
            if (block == nullptr)
            {
                mFaults.mMessagesLost.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
        }
        if (out.mSize > 0 && out.mData != nullptr)
            std::memcpy(block, out.mData, out.mSize);
        DataPacket message;
        message.mId = static_cast<std::int32_t>(MakeSlotParamId(slot, *local));
        message.mFromArena = storage;
        message.mSize = out.mSize;
        message.mData = block;
        q.mMessageOutputQueue.Push(message);
    }
}

void ProcessDataManager::CollectParameterOutputs(ProcessDataWithBuffers& context, std::uint32_t slot,
                                                 PlugInHandler& handler, const ParameterDescriptors& descriptors)
{
    if (context.mParameterOutputs == nullptr)
        return;
    const std::uint32_t count =
        std::min(context.mParameterOutputCount, ProcessDataWithBuffers::kParameterOutputCapacity);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ParameterPacket& out = context.mParameterOutputs[i];
        const auto local = TranslateEngineId(descriptors, out.mId);
        if (!local)
            continue;
        const ParamDescriptor& descriptor = descriptors.GetDescriptorForQuorvelMandatoryParameter(*local);
        const std::int32_t valueCount = descriptor.mTransmissionTarget == TransmissionTarget::kPreprocessor
                                            ? handler.GetProcessorValueCount(out.mId)
                                            : handler.GetDiscreteValueCount(out.mId);
        const float value =
            PlugInHandler::TryScaleIProcessorValueToParam(descriptor, valueCount, out.mValue).value_or(0.0f);
        if (!mQueues[slot].mParamOutputQueue.Push(OutputParam{MakeSlotParamId(slot, *local), out.mSampleOffset, value}))
        {
            mFaults.mParamOutputFull.fetch_add(1, std::memory_order_relaxed);
            mOverflow[slot].store(1, std::memory_order_release);
            return;
        }
    }
}

void ProcessDataManager::CopyFeedbackStreams(ProcessDataWithBuffers& context, std::uint32_t slot)
{
    auto& streams = *mFeedbackStreams[slot];
    if (context.mAdditionalOutputCount > streams.size())
    {
        mFaults.mTooManyFeedbackStreams.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    for (std::uint32_t s = 0; s < context.mAdditionalOutputCount; ++s)
    {
        if (context.mAdditionalOutputs == nullptr || context.mAdditionalOutputs[s] == nullptr)
            continue;
        streams[s].Write(context.mAdditionalOutputs[s], context.mFrameCount);
    }
}

} // namespace Quorvel::WrapperLib
