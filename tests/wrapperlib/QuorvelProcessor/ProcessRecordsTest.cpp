#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace Quorvel::WrapperLib {
namespace {

using Processor::DataPacket;
using Processor::MIDIPacket;
using Processor::ParameterPacket;
using Processor::ProcessDataWithBuffers;

TEST(ProcessRecords, FreshContextHasEmptyListsAtFullCapacity)
{
    ProcessDataWithBuffers context;
    EXPECT_EQ(context.mSampleRateV1, 44100.0f);
    EXPECT_EQ(context.mTempoV1, 120.0f);
    EXPECT_EQ(context.mSampleRate, 44100.0f);
    EXPECT_EQ(context.mTempo, 120.0f);
    EXPECT_EQ(context.mOffline, 0u);
    EXPECT_EQ(context.mFrameCount, 0u);
    EXPECT_EQ(context.mOutputs, nullptr);
    EXPECT_EQ(context.mDataOutputs, nullptr);
    EXPECT_EQ(context.mMidiOutputPortCount, 0u);

    for (uint32_t i = 0; i < ProcessDataWithBuffers::kParameterInputCapacity; ++i)
    {
        const ParameterPacket& p = context.mParameterInputs[i];
        ASSERT_TRUE(p.mId == -1 && p.mSampleOffset == 0 && p.mValue == 0.0f) << i;
    }
    for (uint32_t i = 0; i < ProcessDataWithBuffers::kParameterOutputCapacity; ++i)
        ASSERT_EQ(context.mParameterOutputs[i].mId, -1) << i;
    for (uint32_t i = 0; i < ProcessDataWithBuffers::kDataInputCapacity; ++i)
        ASSERT_EQ(context.mDataInputs[i].mId, -1) << i;

    // Every list is usable to its last entry, and no two lists overlap.
    std::set<const void*> starts;
    context.mMidiInputs[ProcessDataWithBuffers::kMidiInputCapacity - 1].mData[0] = 0x90;
    context.mMidiOutput[ProcessDataWithBuffers::kMidiOutputCapacity - 1].mData[0] = 0x80;
    starts.insert(context.mMidiInputs);
    starts.insert(context.mMidiOutput);
    starts.insert(context.mParameterInputs);
    starts.insert(context.mParameterOutputs);
    starts.insert(context.mDataInputs);
    ASSERT_NE(context.mMidiOutputPorts, nullptr);
    for (uint32_t p = 0; p < ProcessDataWithBuffers::kMaxMidiOutputPorts; ++p)
    {
        ASSERT_NE(context.mMidiOutputPorts[p], nullptr);
        EXPECT_EQ(context.mMidiOutputPorts[p]->mCount, 0u);
        EXPECT_EQ(context.mMidiOutputPorts[p]->mEvents, context.OwnPortEvents(p));
        context.mMidiOutputPorts[p]->mEvents[ProcessDataWithBuffers::kMidiOutputCapacity - 1].mData[1] = 1;
        starts.insert(context.mMidiOutputPorts[p]->mEvents);
    }
    EXPECT_EQ(starts.size(), 9u);
    EXPECT_EQ(context.OwnMidiOutput(), context.mMidiOutput);
    EXPECT_EQ(context.mMidiInputs[ProcessDataWithBuffers::kMidiInputCapacity - 1].mData[0], 0x90);
}

TEST(ProcessRecords, NoteOnPacketBytes)
{
    MIDIPacket packet;
    packet.mData[0] = 0x90 | 2; // note-on, third channel
    packet.mData[1] = 60;
    packet.mData[2] = 100;
    packet.mSampleOffset = 17;
    unsigned char bytes[sizeof(MIDIPacket)];
    std::memcpy(bytes, &packet, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0x92);
    EXPECT_EQ(bytes[1], 0x3C);
    EXPECT_EQ(bytes[2], 0x64);
    EXPECT_EQ(bytes[3], 0);
    int32_t offset = 0;
    std::memcpy(&offset, bytes + 4, 4);
    EXPECT_EQ(offset, 17);
    int64_t length = 0;
    std::memcpy(&length, bytes + 8, 8);
    EXPECT_EQ(length, 3);
}

TEST(ProcessRecords, EmptyPacketsMarkFreeEntries)
{
    const ParameterPacket parameter;
    EXPECT_EQ(parameter.mId, -1);
    EXPECT_EQ(parameter.mSampleOffset, 0);
    EXPECT_EQ(parameter.mValue, 0.0f);
    const DataPacket data;
    EXPECT_EQ(data.mId, -1);
    EXPECT_EQ(data.mFromArena, 0);
    EXPECT_EQ(data.mData, nullptr);
}

TEST(ProcessRecords, ControllerIdsDecodeToSlotAndList)
{
    struct Case
    {
        uint32_t id;
        uint32_t slot;
        bool internal;
        uint32_t index;
    };
    const Case cases[] = {
        {7, 0, false, 7},
        {2000005, 2, false, 5},
        {1000000u + (12u | kInternalParamBit), 1, true, 12},
        {3000000u + (0u | kInternalParamBit), 3, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetSlotFromParamId(c.id), c.slot);
        EXPECT_EQ(IsInternalParamId(c.id), c.internal);
        // The signed difference is negative exactly for internal parameters; its low bits are the index.
        const auto local = static_cast<int32_t>(c.id - c.slot * kSlotIdStride);
        EXPECT_EQ(local < 0, c.internal);
        EXPECT_EQ(static_cast<uint32_t>(local) & kParamIndexMask, c.index);
    }
}

} // namespace
} // namespace Quorvel::WrapperLib
