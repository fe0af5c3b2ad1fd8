// MIDI into an engine slot under its gate, and what an engine produced on its way back to the
// controller: data messages through the arena (or its overflow pool), values through their
// ring, and the 20 ms drain that hands them over.
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using Processor::DataPacket;
using Processor::MIDIPacket;
using Processor::ProcessDataWithBuffers;

class MidiTraffic : public ::testing::Test
{
protected:
    std::vector<MIDIPacket> Midi(std::uint32_t gate, std::uint32_t* after = nullptr)
    {
        mContext.mMidiInputCount = 0;
        mRig.mData.SetUpMidi(mHost.mData, mContext, 0, mRig.Handler(), &gate);
        if (after != nullptr)
            *after = gate;
        return {mContext.mMidiInputs, mContext.mMidiInputs + mContext.mMidiInputCount};
    }

    HandlerLogCapture mLog;
    EngineRig mRig;
    HostBlock mHost;
    ProcessDataWithBuffers mContext;
};

TEST_F(MidiTraffic, VelocitiesSentAsStepsOf127ArriveIntact)
{
    for (int velocity : {1, 9, 13, 18, 26, 36, 52, 72, 104, 126, 127})
        mHost.mEvents.NoteOn(velocity, static_cast<Steinberg::int16>(velocity % 128),
                             static_cast<float>(velocity) / 127.0f);
    const auto packets = Midi(ProcessDataManager::kGateOpen);
    ASSERT_EQ(packets.size(), 11u);
    for (const MIDIPacket& p : packets)
    {
        EXPECT_EQ(p.mData[0], 0x90);
        EXPECT_EQ(p.mData[2], p.mSampleOffset) << "velocity " << p.mSampleOffset;
        EXPECT_EQ(p.mLength, 3u);
    }
}

TEST_F(MidiTraffic, TheMidiChannelParameterFiltersNotes)
{
    struct Case
    {
        float channelValue;
        std::vector<int> passing; // channels 0-15 of the three notes sent on 0, 2 and 5
    };
    for (const Case& c : {Case{0.0f, {0, 2, 5}}, Case{3.0f / 16.0f, {2}}, Case{6.0f / 16.0f, {5}}})
    {
        mRig.mController.mValues[TestIds::kMidiChannel] = ParamValue(c.channelValue);
        mHost.mEvents.Clear();
        for (Steinberg::int16 channel : {0, 2, 5})
            mHost.mEvents.NoteOn(0, 60, 0.5f, channel);
        std::vector<int> channels;
        for (const MIDIPacket& p : Midi(ProcessDataManager::kGateOpen))
            channels.push_back(p.mData[0] & 0x0F);
        EXPECT_EQ(channels, c.passing) << c.channelValue;
    }
}

TEST_F(MidiTraffic, GateStatesDecideWhatPassesAndWhatIsHeldBack)
{
    struct Case
    {
        const char* name;
        std::uint32_t gate;
        std::vector<std::uint8_t> passing;
        std::uint32_t gateAfter;
        std::size_t heldBack;
    };
    const Case cases[] = {
        {"open", ProcessDataManager::kGateOpen, {0x80, 0x90, 0x90}, 0, 0},
        {"arming passes until the first note-on, which it holds back with the rest",
         ProcessDataManager::kGateArming, {0x80}, 2, 2},
        {"holding keeps everything", ProcessDataManager::kGateHolding, {}, 2, 3},
        {"ending is open", ProcessDataManager::kGateEnding, {0x80, 0x90, 0x90}, 3, 0},
    };
    for (const Case& c : cases)
    {
        mRig.mData.GetQueues(0).mDeferredMidiQueue.Discard();
        mHost.mEvents.Clear();
        mHost.mEvents.NoteOff(2, 61);
        mHost.mEvents.NoteOn(4, 60, 0.5f);
        mHost.mEvents.NoteOn(9, 62, 0.5f);
        std::uint32_t after = 0;
        std::vector<std::uint8_t> statuses;
        for (const MIDIPacket& p : Midi(c.gate, &after))
            statuses.push_back(p.mData[0]);
        EXPECT_EQ(statuses, c.passing) << c.name;
        EXPECT_EQ(after, c.gateAfter) << c.name;
        EXPECT_EQ(mRig.mData.GetQueues(0).mDeferredMidiQueue.Size(), c.heldBack) << c.name;
    }
}

TEST_F(MidiTraffic, HeldBackNotesPlayAtOffsetZeroOnceTheGateOpens)
{
    mHost.mEvents.NoteOn(30, 64, 0.5f);
    std::uint32_t gate = 0;
    Midi(ProcessDataManager::kGateArming, &gate);
    ASSERT_EQ(gate, ProcessDataManager::kGateHolding);
    mHost.mEvents.Clear();
    const auto packets = Midi(ProcessDataManager::kGateOpen);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mData[1], 64);
    EXPECT_EQ(packets[0].mSampleOffset, 0);
    EXPECT_EQ(mRig.mData.GetHeldNoteCount(0), 1u);
}

TEST_F(MidiTraffic, MoreEventsThanTheContextHoldsAreCutAndReported)
{
    for (int i = 0; i < 1100; ++i)
        mHost.mEvents.NoteOn(0, static_cast<Steinberg::int16>(i % 128), 0.5f);
    EXPECT_EQ(Midi(ProcessDataManager::kGateOpen).size(), ProcessDataWithBuffers::kMidiInputCapacity);
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count("too many midi messages in input, overflow, some message are ignored"), 1u);
}

// Engine outputs collected at the end of a block.
class EngineOutputs : public MidiTraffic
{
protected:
    // `count` data messages of `size` bytes from engine id 5 ("Text"), each starting with its index.
    void EngineSends(std::uint32_t count, std::uint32_t size)
    {
        mBytes.assign(count, std::vector<std::uint8_t>(size, 0));
        mMessages.assign(count, DataPacket{});
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::memcpy(mBytes[i].data(), &i, std::min<std::uint32_t>(size, 4));
            mMessages[i].mId = 5;
            mMessages[i].mSize = size;
            mMessages[i].mData = mBytes[i].data();
        }
        mContext.mDataOutputs = mMessages.data();
        mContext.mDataOutputCount = count;
    }
    bool TearDown0() { return mRig.mData.TearDownQuorvelProcessData(mContext, mHost.mData, 0, mRig.Handler(), true); }

    std::vector<std::vector<std::uint8_t>> mBytes;
    std::vector<DataPacket> mMessages;
};

TEST_F(EngineOutputs, TheMessageRingTakesAsManyMessagesAsItHasRoomFor)
{
    EngineSends(300, 16);
    ASSERT_TRUE(TearDown0());
    EXPECT_EQ(mRig.mData.GetQueues(0).mMessageOutputQueue.Size(), 300u);
    EngineSends(300, 16);
    ASSERT_TRUE(TearDown0());
    EXPECT_EQ(mRig.mData.GetQueues(0).mMessageOutputQueue.Size(), 512u);
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count("overflow too many output messages (88 times)"), 1u);
    EXPECT_EQ(mRig.mController.TakeSetCalls().size(), 512u);
}

TEST_F(EngineOutputs, MessagesReachTheControllerInlineUpToSixteenBytesAndOnTheHeapBeyond)
{
    for (const std::uint32_t size : {16u, 17u})
    {
        EngineSends(1, size);
        ASSERT_TRUE(TearDown0());
        mRig.mData.DrainOutputQueues();
        const auto calls = mRig.mController.TakeSetCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].mSource, IEngineController::kSourceEngine);
        EXPECT_EQ(calls[0].mId, TestIds::kText);
        EXPECT_EQ(calls[0].mValue.GetKind(), size == 16 ? ParamValue::kInlineData : ParamValue::kHeapData);
        EXPECT_EQ(calls[0].mValue.GetSize(), size);
    }
    EXPECT_EQ(mRig.mData.GetArena(0).GetConsumerPosition(), mRig.mData.GetArena(0).GetProducerPosition());
}

TEST_F(EngineOutputs, AnExhaustedArenaOverflowsIntoThePoolWithoutAllocating)
{
    EngineSends(12, 8000);
    AllocationCounter counter;
    ASSERT_TRUE(TearDown0());
    EXPECT_EQ(counter.Count(), 0u);
    counter.Pause();
    EXPECT_GT(mRig.mData.GetPool().CountInUse(), 0u);
    mRig.mData.DrainOutputQueues();
    const auto calls = mRig.mController.TakeSetCalls();
    ASSERT_EQ(calls.size(), 12u);
    for (std::uint32_t i = 0; i < 12; ++i)
    {
        std::uint32_t index = 0;
        std::memcpy(&index, calls[i].mValue.GetData(), 4);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(mRig.mData.GetPool().CountInUse(), 0u);
    EXPECT_EQ(mLog.Count("engine message arena exhausted, overflow pool used"), 1u);
}

TEST_F(EngineOutputs, AnArenaOutOfStepIsResynchronisedAndTheDrainGoesOn)
{
    EngineSends(2, 32);
    ASSERT_TRUE(TearDown0());
    // The oldest message claims a place in the arena it does not hold.
    auto& ring = mRig.mData.GetQueues(0).mMessageOutputQueue;
    ring.Front()->mData = static_cast<const std::uint8_t*>(ring.Front()->mData) + 8;
    ASSERT_TRUE(mRig.mData.AddParameterPacketOnOutputQueue(0, {TestIds::kGain, 0, 0.5f}));
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count("ProcessDataManager::timerCallback working quit unexpectedly"), 1u);
    // The second message and the slot's value still arrive.
    EXPECT_EQ(mRig.mController.TakeSetCalls().size(), 2u);
    EngineSends(1, 32);
    ASSERT_TRUE(TearDown0());
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mRig.mController.TakeSetCalls().size(), 1u);
    EXPECT_EQ(mLog.Count("double free"), 0u);
}

TEST_F(EngineOutputs, AFullValueRingStopsTheSlotsValuesUntilTheDrain)
{
    std::vector<Processor::ParameterPacket> values(4096, Processor::ParameterPacket{0, 0, 0.5f});
    mContext.mParameterOutputs = values.data();
    const auto send = [&](std::uint32_t n) {
        mContext.mParameterOutputCount = n;
        ASSERT_TRUE(TearDown0());
    };
    send(4000);
    send(200);
    EXPECT_TRUE(mRig.mData.IsOverflowing(0));
    EXPECT_EQ(mRig.mData.GetQueues(0).mParamOutputQueue.Size(), 4096u);
    mContext.mParameterOutputs = values.data();
    send(10); // skipped while the flag is up
    mRig.mData.DrainOutputQueues();
    EXPECT_FALSE(mRig.mData.IsOverflowing(0));
    EXPECT_EQ(mRig.mController.TakeSetCalls().size(), ProcessDataManager::kMaxMessagesPerTick);
    EXPECT_EQ(mLog.Count("No more space available in the parameter output queue"), 1u);
}

TEST_F(EngineOutputs, ListValuesWithAutomaticItemsMapBackByIndex)
{
    // Engine id 1 is "Mode": three automatic items, engine values 0, 0.5, 1.
    std::vector<Processor::ParameterPacket> values{{1, 0, 0.0f}, {1, 3, 0.5f}, {1, 9, 1.0f}};
    mContext.mParameterOutputs = values.data();
    mContext.mParameterOutputCount = 3;
    ASSERT_TRUE(TearDown0());
    mRig.mData.DrainOutputQueues();
    std::vector<float> received;
    for (const auto& call : mRig.mController.TakeSetCalls())
        received.push_back(call.mValue.GetFloat());
    EXPECT_EQ(received, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(mLog.Count("wrong value to map"), 0u);
}

TEST_F(EngineOutputs, EngineNotesOnASecondarySlotLightItsKeyboardAndSlotZeros)
{
    EngineRig rig(3);
    ProcessDataWithBuffers context;
    context.mMidiOutput[0].mData[0] = 0x92;
    context.mMidiOutput[0].mData[1] = 60;
    context.mMidiOutput[0].mData[2] = 127;
    context.mMidiOutput[0].mSampleOffset = 7;
    context.mMidiOutputCount = 1;
    ASSERT_TRUE(rig.mData.TearDownQuorvelProcessData(context, mHost.mData, 2, rig.Handler(2), true));
    std::vector<std::pair<std::uint32_t, float>> values;
    ProcessDataManager::OutputParam value;
    while (rig.mData.GetQueues(2).mParamOutputQueue.Pop(value))
        values.emplace_back(value.mId, value.mValue);
    EXPECT_EQ(values, (std::vector<std::pair<std::uint32_t, float>>{{2000000u + TestIds::kKeyboard + 60, 1.0f},
                                                                    {TestIds::kKeyboard + 60, 1.0f}}));
}

TEST_F(EngineOutputs, EngineMidiReachesTheHostsOutputEvents)
{
    HostEventList out;
    mHost.mData.outputEvents = &out;
    const std::uint8_t messages[][3] = {{0x91, 60, 127}, {0x91, 60, 0}, {0xB1, 7, 100}, {0xC1, 5, 0},
                                        {0xE1, 0, 64},  {0xD1, 33, 0}, {0xA1, 61, 20}};
    for (std::size_t i = 0; i < std::size(messages); ++i)
    {
        std::memcpy(mContext.mMidiOutput[i].mData, messages[i], 3);
        mContext.mMidiOutput[i].mSampleOffset = static_cast<std::int32_t>(i);
    }
    mContext.mMidiOutputCount = static_cast<std::uint32_t>(std::size(messages));
    mRig.mData.SetMidiOutputDefaultChannel(256 + 9); // every event on channel 10
    ASSERT_TRUE(TearDown0());
    ASSERT_EQ(out.getEventCount(), 6); // the program change is not sent
    Steinberg::Vst::Event e{};
    out.getEvent(0, e);
    EXPECT_EQ(e.type, Steinberg::Vst::Event::kNoteOnEvent);
    EXPECT_EQ(e.noteOn.channel, 9);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.0f);
    out.getEvent(1, e);
    EXPECT_EQ(e.type, Steinberg::Vst::Event::kNoteOffEvent);
    struct Controller
    {
        std::int32_t index;
        std::int32_t number;
        int value;
        int value2;
    };
    for (const Controller c : {Controller{2, 7, 100, 0}, Controller{3, 129, 0, 64}, Controller{4, 128, 33, 0},
                               Controller{5, 131, 61, 20}})
    {
        out.getEvent(c.index, e);
        EXPECT_EQ(e.type, Steinberg::Vst::Event::kLegacyMIDICCOutEvent) << c.index;
        EXPECT_EQ(e.midiCCOut.controlNumber, c.number) << c.index;
        EXPECT_EQ(e.midiCCOut.value, c.value) << c.index;
        EXPECT_EQ(e.midiCCOut.value2, c.value2) << c.index;
        EXPECT_EQ(e.midiCCOut.channel, 9) << c.index;
    }
}

TEST_F(EngineOutputs, TheDrainReleasesBeforeSetUpAndOnlyReportsAfter)
{
    ProcessDataManager fresh;
    DataPacket packet;
    packet.mId = 1;
    packet.mSize = 3;
    packet.mData = new std::uint8_t[3];
    ASSERT_TRUE(fresh.GetQueues(0).mReleaseQueue.Push(packet));
    fresh.DrainOutputQueues();
    EXPECT_TRUE(fresh.GetQueues(0).mReleaseQueue.IsEmpty());
    EXPECT_EQ(mLog.Count("you need to call setup first"), 1u);
}

} // namespace
} // namespace Quorvel::test
