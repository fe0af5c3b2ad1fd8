// Block processing: the rebufferizer cuts each host block into sub-blocks of the processor's
// internal block size, and every sub-block reaches the processor in one fixed order of calls.
// Everything here runs on the audio thread: no allocation, no lock, no log line (failures are
// counted and written by ReportAudioThreadErrors).
#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/FloatingPointEnvironment.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

bool PlugInHandler::BindSubBlocks(std::int32_t idOffset)
{
    if (mInfo.mVersion <= 1)
        return true;
    if (!mRebufferizer.Init(mInfo, idOffset))
    {
        CLog::Instance()->Log("process", CLog::kError, "Rebufferizer init failed");
        return false;
    }
    return true;
}

void PlugInHandler::SetInternalBlockSize(std::uint32_t blockSize)
{
    mRebufferizer.SetInternalBlockSize(blockSize);
    mRebufferizer.RestartFill();
}

void PlugInHandler::Reset()
{
    mRebufferizer.ClearBuffers();
    mRebufferizer.RestartFill();
}

bool PlugInHandler::SetFixedBlockSize(std::optional<std::uint32_t> blockSize)
{
    if (!blockSize || *blockSize <= kMaxInternalBlockSize)
    {
        mRebufferizer.SetFixedBlockSize(blockSize.value_or(0), blockSize.has_value());
        if (blockSize)
            mRebufferizer.RestartFill();
        return true;
    }
    mRebufferizer.SetFixedBlockSize(mRebufferizer.GetFixedBlockSize(), false);
    return false;
}

bool PlugInHandler::ReadProcessorParameter(void* owner, std::int32_t id, float& value)
{
    auto& handler = *static_cast<PlugInHandler*>(owner);
    const std::int32_t offset = handler.mRebufferizer.GetIdOffset();
    if (!handler.mProcessor->GetParameter(static_cast<std::uint32_t>(id - offset), &value))
    {
        value = 0.0f;
        return false;
    }
    return true;
}

bool PlugInHandler::CallProcessor(std::uint32_t version, ProcessDataWithBuffers& subBlock)
{
    auto& processor = static_cast<IProcessor_V2&>(*mProcessor);
    switch (version)
    {
    case 2:
        return processor.ProcessV2(&subBlock);
    case 3:
        return static_cast<IProcessor_V3&>(processor).ProcessV3(&subBlock);
    case 4:
    case 5:
        return static_cast<IProcessor_V4&>(processor).ProcessV4(&subBlock);
    case 6:
    case 7:
        return static_cast<IProcessor_V6&>(processor).ProcessV6(&subBlock);
    default:
        return static_cast<IProcessor_V8&>(processor).Process(&subBlock);
    }
}

template <std::uint32_t kVersion>
bool PlugInHandler::SubBlockProcess(void* owner, ProcessDataWithBuffers& subBlock)
{
    auto& handler = *static_cast<PlugInHandler*>(owner);
    auto& processor = static_cast<IProcessor_V2&>(*handler.mProcessor);
    const std::int32_t offset = handler.mRebufferizer.GetIdOffset();
    const ScopedEngineFloatingPoint engineFloatingPoint;

    processor.BeginBlock();
    for (std::uint32_t i = 0; i < subBlock.mParameterInputCount; ++i)
    {
        const ParameterPacket& packet = subBlock.mParameterInputs[i];
        if (packet.mId == -1)
            handler.mInvalidIdPackets.fetch_add(1, std::memory_order_relaxed);
        else if (packet.mId >= offset)
            processor.SetParameter(static_cast<std::uint32_t>(packet.mId - offset), packet.mValue);
    }
    processor.BeginEvents();
    for (std::uint32_t i = 0; i < subBlock.mMidiInputCount; ++i)
        processor.PushMidiEvent(&subBlock.mMidiInputs[i]);

    const bool result = handler.CallProcessor(kVersion, subBlock);

    ParameterPacket* outgoing = nullptr;
    std::uint32_t count = 0;
    const bool any = processor.GetOutputParameters(&outgoing, &count);
    subBlock.mParameterOutputCount = 0;
    if (any && subBlock.mParameterOutputs != nullptr && outgoing != nullptr)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (subBlock.mParameterOutputCount >= ProcessDataWithBuffers::kParameterOutputCapacity)
            {
                handler.mLostParameters.fetch_add(count - i, std::memory_order_relaxed);
                break;
            }
            ParameterPacket& target = subBlock.mParameterOutputs[subBlock.mParameterOutputCount++];
            target.mId = outgoing[i].mId + offset;
            target.mSampleOffset = outgoing[i].mSampleOffset;
            target.mValue = outgoing[i].mValue;
        }
    }
    return result;
}

bool PlugInHandler::Process(ProcessDataWithBuffers& data)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    const std::uint32_t version = GetVersion();
    if (version <= 1)
    {
        const ScopedEngineFloatingPoint engineFloatingPoint;
        return mProcessor->ProcessHostBlock(&data);
    }
    if (version > 9)
        return false;

    // A host that announced a block size and then sends another length is reported, but the block
    // still plays: the rebufferized path takes any length, and a host's shorter blocks (loop points,
    // split automation) must never turn into silence.
    if (mRebufferizer.IsFixedBlockSize() && data.mFrameCount != mRebufferizer.GetFixedBlockSize())
    {
        mAnnouncedBlockSize.store(mRebufferizer.GetFixedBlockSize(), std::memory_order_relaxed);
        mMismatchedFrames.store(data.mFrameCount, std::memory_order_relaxed);
        mMismatchedBlocks.fetch_add(1, std::memory_order_release);
    }

    auto& processor = static_cast<IProcessor_V2&>(*mProcessor);
    const std::int32_t offset = mRebufferizer.GetIdOffset();
    if (data.mDataInputs != nullptr)
        for (std::uint32_t i = 0; i < data.mDataInputCount; ++i)
        {
            const DataPacket& packet = data.mDataInputs[i];
            if (packet.mId < offset)
                continue;
            std::uint32_t size = static_cast<std::uint32_t>(packet.mSize);
            const ScopedEngineFloatingPoint engineFloatingPoint;
            processor.IsDataParameter(static_cast<std::uint32_t>(packet.mId - offset), packet.mData, &size);
        }

    using SubBlockFunction = bool (*)(void*, ProcessDataWithBuffers&);
    static constexpr SubBlockFunction kSubBlockFunctions[] = {
        nullptr,
        nullptr,
        &SubBlockProcess<2>,
        &SubBlockProcess<3>,
        &SubBlockProcess<4>,
        &SubBlockProcess<5>,
        &SubBlockProcess<6>,
        &SubBlockProcess<7>,
        &SubBlockProcess<8>,
        &SubBlockProcess<9>,
    };
    const bool result =
        mRebufferizer.Process(data, this, &ReadProcessorParameter, this, kSubBlockFunctions[version]);

    DataPacket* dataOut = nullptr;
    std::uint32_t dataCount = 0;
    if (processor.GetOutputData(&dataOut, &dataCount))
    {
        data.mDataOutputs = dataOut;
        data.mDataOutputCount = dataCount;
    }
    if (offset != 0 && data.mDataOutputs != nullptr)
        for (std::uint32_t i = 0; i < data.mDataOutputCount; ++i)
            data.mDataOutputs[i].mId += offset;

    if (mInfo.mOptionFlag != 0)
        return result;

    MIDIPacket* events = nullptr;
    std::uint32_t eventCount = 0;
    const bool any = processor.GetOutputEvents(&events, &eventCount);
    data.mMidiOutputCount = 0;
    if (any && events != nullptr && data.mMidiOutput != nullptr)
        for (std::uint32_t i = 0; i < eventCount; ++i)
        {
            if (data.mMidiOutputCount >= ProcessDataWithBuffers::kMidiOutputCapacity)
            {
                mLostMidiEvents.fetch_add(eventCount - i, std::memory_order_relaxed);
                break;
            }
            data.mMidiOutput[data.mMidiOutputCount++] = events[i];
        }
    return result;
}

void PlugInHandler::ReportAudioThreadErrors()
{
    CLog& log = *CLog::Instance();
    if (mMismatchedBlocks.exchange(0, std::memory_order_acquire) != 0)
        log.Log("process", CLog::kError, "Standalone error: called setUpProcessing with a buffer size of ",
                mAnnouncedBlockSize.load(std::memory_order_relaxed), ", but called process with a buffer size of ",
                mMismatchedFrames.load(std::memory_order_relaxed), ".");
    if (mInvalidIdPackets.exchange(0, std::memory_order_relaxed) != 0)
        log.Log("process", CLog::kError, "Trying to send param id -1 to engine");
    if (const std::uint64_t lost = mLostParameters.exchange(0, std::memory_order_relaxed); lost != 0)
        log.Log("", CLog::kError, "Failed to push parameters from engine, queue is full. ", lost, " packets lost.");
    if (const std::uint64_t lost = mLostMidiEvents.exchange(0, std::memory_order_relaxed); lost != 0)
        log.Log("", CLog::kError, "Failed to push Midi Output from engine, queue is full. ", lost, " packets lost.");
    if (auto report = mRebufferizer.TakeRefusalReport())
        log.Log("process", CLog::kError, *report);
    if (const std::int64_t elapsed = mFinishedLoadMs.exchange(-1, std::memory_order_acquire); elapsed >= 0)
    {
        log.Log("timing", CLog::kNotice, mName, ": async load duration: ", elapsed, " ms.");
        if (mTimingSink != nullptr)
            mTimingSink->ReportTiming(mName + ": async load duration", "ms", 1.0, static_cast<double>(elapsed));
    }
    if (const std::uint32_t unknown = mRebufferizer.GetUnknownPortCount(); unknown != mReportedUnknownPorts)
    {
        log.Log("process", CLog::kError, "Unknown MIDI output slot (", unknown - mReportedUnknownPorts, " deliveries)");
        mReportedUnknownPorts = unknown;
    }
}

} // namespace Quorvel::WrapperLib
