// The message thread's side of the engine rings: every 20 ms the plug-in's timer empties what
// the audio thread produced, gives back the memory and reports what the audio thread counted.
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

void ProcessDataManager::DrainOutputQueues()
{
    if (!mIsSetUp.load())
        CLog::Instance()->Log("message", CLog::kError, "you need to call setup first");
    CLog::Instance()->Log("message", CLog::kDebug, "run ProcessDataManager::timerCallback");
    if (mController == nullptr)
    {
        // Nothing reaches a controller before set-up, but the memory the engines are done with
        // is still given back.
        for (std::uint32_t slot = 0; slot < kMirroredSlots; ++slot)
        {
            DataPacket packet;
            while (mQueues[slot].mReleaseQueue.Pop(packet))
                if (packet.mFromArena == MessageStorage::kHeap)
                    delete[] static_cast<const std::uint8_t*>(packet.mData);
        }
        return;
    }
    for (std::uint32_t slot = 0; slot < kMirroredSlots; ++slot)
        DrainSlot(slot);
    ReportAudioThreadErrors();
    if (mIsSetUp.load())
        mController->PullEngineOutputParams();
}

void ProcessDataManager::DrainSlot(std::uint32_t slot)
{
    SlotQueues& q = mQueues[slot];
    DataPacket released;
    while (q.mReleaseQueue.Pop(released))
        if (released.mFromArena == MessageStorage::kHeap)
            delete[] static_cast<const std::uint8_t*>(released.mData);

    std::uint32_t handled = 0;
    while (DataPacket* message = q.mMessageOutputQueue.Front())
    {
        if (handled == kMaxMessagesPerTick)
        {
            CLog::Instance()->Log("message", CLog::kError, "Condition failed  => ", "nb_messages_max >= 0",
                                  "\nin file : ProcessDataManager:", __LINE__, "\n", "ProcessDataManager:", __LINE__,
                                  " [timerCallback] ", "too many messages pushed on mMessageOutputQueue by audioengine");
            break;
        }
        if (message->mFromArena == MessageStorage::kArena && !mArenas[slot].IsOldest(message->mData))
        {
            // The arena is out of step with its ring: this message's bytes cannot be trusted; it is
            // dropped, the next arena message becomes the oldest, and the drain goes on.
            CLog::Instance()->Log("message", CLog::kError, "ProcessDataManager:", __LINE__, " [timerCallback] ",
                                  "ProcessDataManager::timerCallback working quit unexpectedly (forgot to free)");
            q.mMessageOutputQueue.PopFront();
            const DataPacket* next = q.mMessageOutputQueue.Front();
            mArenas[slot].Resync(next != nullptr && next->mFromArena == MessageStorage::kArena ? next->mData : nullptr);
            ++handled;
            continue;
        }
        if (mIsSetUp.load())
        {
            const ParamValue value = message->mData != nullptr ? ParamValue(message->mData, message->mSize)
                                                               : ParamValue(nullptr, message->mSize);
            mController->SetParamValue(IEngineController::kSourceEngine, static_cast<std::uint32_t>(message->mId),
                                       value);
        }
        ReleaseMessage(slot, *message);
        q.mMessageOutputQueue.PopFront();
        ++handled;
        if (!mIsSetUp.load())
            break;
    }

    OutputParam value;
    for (std::uint32_t n = 0; n < kMaxMessagesPerTick && q.mParamOutputQueue.Pop(value); ++n)
    {
        if (!mIsSetUp.load())
            break;
        mController->SetParamValue(IEngineController::kSourceEngine, value.mId, ParamValue(value.mValue));
    }
    mOverflow[slot].exchange(0);
}

void ProcessDataManager::ReleaseMessage(std::uint32_t slot, DataPacket& message)
{
    if (message.mData == nullptr)
    {
        CLog::Instance()->Log("internal", CLog::kError, "invalid free");
        return;
    }
    switch (message.mFromArena)
    {
    case MessageStorage::kArena:
        if (mArenas[slot].Release(message.mData, message.mSize) != MessageArena::ReleaseResult::kReleased)
            CLog::Instance()->Log("internal", CLog::kError, "double free");
        break;
    case MessageStorage::kPool:
        if (!mPool.Release(message.mData))
            CLog::Instance()->Log("internal", CLog::kError, "double free");
        break;
    default:
        delete[] static_cast<const std::uint8_t*>(message.mData);
        break;
    }
    message.mData = nullptr;
    message.mSize = 0;
}

void ProcessDataManager::ReportAudioThreadErrors()
{
    const auto report = [](std::atomic<std::uint32_t>& counter, const char* category, int level, const char* text) {
        if (const std::uint32_t n = counter.exchange(0, std::memory_order_relaxed))
            CLog::Instance()->Log(category, level, text, " (", n, " times)");
    };
    AudioThreadFaults& f = mFaults;
    report(f.mTooManyMidiEvents, "process", CLog::kError,
           "too many midi messages in input, overflow, some message are ignored");
    report(f.mUnreadableEvents, "process", CLog::kError, "error when reading event");
    report(f.mWrongInstrumentUiParams, "message", CLog::kError, " GUI pushed an internal parameter for the wrong instrument");
    report(f.mInvalidProcessorSlot, "process", CLog::kError, "invalid processor slot id");
    report(f.mParamInputOverflow, "process", CLog::kError, "too many param messages in input, overflow, param ignored");
    report(f.mPacketFailures, "parameters", CLog::kError, "Failed to CreateParameterPacket");
    report(f.mOutOfRangeIds, "internal", CLog::kError, "out of range param id");
    report(f.mDataOutputOverflow, "process", CLog::kError, "overflow too many output messages");
    report(f.mParamOutputFull, "parameters", CLog::kError, "No more space available in the parameter output queue");
    report(f.mMessageOutputFull, "process", CLog::kError, "engine message dropped: the message output queue is full");
    report(f.mArenaExhausted, "process", CLog::kWarning, "engine message arena exhausted, overflow pool used");
    report(f.mMessagesLost, "process", CLog::kError, "engine message dropped: no room in the arena or the pool");
    report(f.mWrongSlot, "process", CLog::kError, "Wrong slot id in TearDownQuorvelProcessData");
    report(f.mWrongInstrument, "process", CLog::kError, "Wrong InstrumentId in TearDownQuorvelProcessData");
    report(f.mTooManyPorts, "midi", CLog::kError,
           "The engine requires more slot midi outputs, but ProcessDataWithBuffers supports a maximum of 4");
    report(f.mUnsupportedChannels, "process", CLog::kInfo, "nb of channels not supported");
    report(f.mTooManyFeedbackStreams, "param", CLog::kError, "Too many feedback streams in the engine");
    if (const std::uint32_t n = f.mNotConnected.exchange(0, std::memory_order_relaxed))
    {
        const std::uint32_t id = f.mLastNotConnectedId.load(std::memory_order_relaxed);
        const ParamDescriptor* descriptor = FindDescriptor(id);
        CLog::Instance()->Log("process", CLog::kError, "can't forward parameter ",
                              descriptor != nullptr ? descriptor->mName : std::to_string(id),
                              " as it was not connected to a processor param (", n, " times)");
    }
    if (const std::uint32_t n = f.mUnknownEngineIds.exchange(0, std::memory_order_relaxed))
        CLog::Instance()->Log("parameters", CLog::kError,
                              "Audio Engine parameter not found on processor (ProcessorParamId =",
                              static_cast<std::int32_t>(f.mLastUnknownEngineId.load(std::memory_order_relaxed)), ") (",
                              n, " times)");
    if (mSlotManager != nullptr)
        for (auto* set : {&mSlotManager->GetSlots(), &mSlotManager->GetOutgoingSlots()})
            for (auto& slot : *set)
                if (slot.mHandler)
                    slot.mHandler->ReportAudioThreadErrors();
}

} // namespace Quorvel::WrapperLib
