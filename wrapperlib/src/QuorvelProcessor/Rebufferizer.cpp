#include "wrapperlib/src/QuorvelProcessor/Rebufferizer.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::WrapperLib {

using Processor::DataPacket;
using Processor::Info_V6;
using Processor::MIDIPacket;
using Processor::MidiOutputPort;
using Processor::ParameterPacket;
using Processor::ProcessDataWithBuffers;

namespace {

constexpr uint32_t kMaxPorts = ProcessDataWithBuffers::kMaxMidiOutputPorts;
constexpr uint32_t kMidiCapacity = ProcessDataWithBuffers::kMidiOutputCapacity;
constexpr uint32_t kParameterCapacity = ProcessDataWithBuffers::kParameterInputCapacity;
constexpr uint32_t kParameterOutputCapacity = ProcessDataWithBuffers::kParameterOutputCapacity;

// One run of the host's change points of one id: [first, last] in the sorted list.
struct Run
{
    const ParameterPacket* mFirst;
    const ParameterPacket* mEnd;
    int32_t Id() const { return mFirst->mId; }
    const ParameterPacket& Last() const { return *(mEnd - 1); }
    std::size_t Size() const { return static_cast<std::size_t>(mEnd - mFirst); }
};

template <class F>
void ForEachRun(const ProcessDataWithBuffers& host, F&& f)
{
    if (host.mParameterInputs == nullptr)
        return;
    const uint32_t count = std::min(host.mParameterInputCount, kParameterCapacity);
    const ParameterPacket* list = host.mParameterInputs;
    uint32_t i = 0;
    while (i < count)
    {
        uint32_t j = i + 1;
        while (j < count && list[j].mId == list[i].mId)
            ++j;
        f(Run{list + i, list + j});
        i = j;
    }
}

// The value of a run at host position p for a stretch of length L starting at sub-block offset f,
// given the start point (s, x) found by the caller. False: nothing to give for this stretch.
bool ValueOfRun(const Run& run, const ParameterPacket* u, int64_t s, float x, int64_t p, int64_t length, int64_t f,
                bool smallBlocks, float& value)
{
    const int64_t e = run.Last().mSampleOffset;
    if (e == p)
    {
        value = run.Last().mValue;
        return true;
    }
    if (s == p)
    {
        value = x;
        return true;
    }
    if (e > p)
    {
        const ParameterPacket& n = u != nullptr ? *(u + 1) : *run.mFirst;
        if (n.mSampleOffset == s)
        {
            value = n.mValue;
            return true;
        }
        const int64_t start = s - ((s >= p && smallBlocks) ? f : 0);
        const int64_t span = n.mSampleOffset - start;
        if (span == 0)
        {
            value = n.mValue;
            return true;
        }
        value = x + static_cast<float>(p - start) * (n.mValue - x) / static_cast<float>(span);
        return true;
    }
    if (e <= p - length)
        return false;
    value = run.Last().mValue;
    return true;
}

// The last point of the run at or before p, or null when the first point lies after p.
const ParameterPacket* LastPointAtOrBefore(const Run& run, int64_t p)
{
    const ParameterPacket* u = nullptr;
    for (const ParameterPacket* q = run.mFirst; q != run.mEnd && q->mSampleOffset <= p; ++q)
        u = q;
    return u;
}

// Appends the events of `source` below `count` frames to `target` (at most `capacity`), shifted by
// `hostFrame`; with `keep`, moves them: the others stay in `source`, `count` frames earlier.
void MoveEvents(MIDIPacket* source, uint32_t& sourceCount, MIDIPacket* target, uint32_t& targetCount,
                uint32_t capacity, uint32_t count, uint32_t hostFrame, bool keep)
{
    if (source == nullptr)
        return;
    const uint32_t n = std::min(sourceCount, kMidiCapacity);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        MIDIPacket event = source[i];
        if (event.mSampleOffset < static_cast<int32_t>(count))
        {
            if (target != nullptr && targetCount < capacity)
            {
                event.mSampleOffset += static_cast<int32_t>(hostFrame);
                target[targetCount++] = event;
            }
        }
        else if (keep)
        {
            event.mSampleOffset -= static_cast<int32_t>(count);
            source[kept++] = event;
        }
    }
    if (keep)
        sourceCount = kept;
}

} // namespace

void Rebufferizer::Pool::Resize(uint32_t count)
{
    while (mBuffers.size() > count)
        mBuffers.pop_back();
    while (mBuffers.size() < count)
        mBuffers.emplace_back(kBufferFrames, 0.0f);
    mPointers.resize(count);
    for (uint32_t c = 0; c < count; ++c)
        mPointers[c] = mBuffers[c].data();
}

void Rebufferizer::Pool::Zero()
{
    for (auto& buffer : mBuffers)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
}

Rebufferizer::Rebufferizer()
{
    // Every field the version does not provide reads 0, the rate bounds excepted.
    mInfo.mOutputChannels = 0;
    mInfo.mLatency = 0;
    mInfo.mVersion = 0;
    mCarryOver.reserve(kCarryOverCapacity);
}

Rebufferizer::~Rebufferizer() = default;

bool Rebufferizer::Init(const Info_V6& info, int32_t idOffset)
{
    mInfo = info;
    mInputs.Resize(info.mInputChannels);
    mAuxInputs.Resize(info.mAdditionalInputChannels);
    mOutputs.Resize(info.mOutputChannels);
    mFeedback.Resize(info.mAdditionalOutputChannels);

    const auto pointers = [](Pool& pool) { return pool.mPointers.empty() ? nullptr : pool.mPointers.data(); };
    mSubBlock.mOutputs = pointers(mOutputs);
    mSubBlock.mOutputCount = info.mOutputChannels;
    mSubBlock.mInputs = pointers(mInputs);
    mSubBlock.mInputCount = info.mInputChannels;
    mSubBlock.mAdditionalInputs = pointers(mAuxInputs);
    mSubBlock.mAdditionalInputCount = info.mAdditionalInputChannels;
    mSubBlock.mAdditionalOutputs = pointers(mFeedback);
    mSubBlock.mAdditionalOutputCount = info.mAdditionalOutputChannels;
    mHolding.mOutputs = pointers(mOutputs);
    mHolding.mOutputCount = info.mOutputChannels;
    mHolding.mAdditionalOutputs = pointers(mFeedback);
    mHolding.mAdditionalOutputCount = info.mAdditionalOutputChannels;
    mHolding.mInputs = nullptr;
    mHolding.mInputCount = 0;
    mHolding.mAdditionalInputs = nullptr;
    mHolding.mAdditionalInputCount = 0;

    uint32_t ports = info.mMidiOutputPorts;
    if (ports != 0)
    {
        if (ports > kMaxPorts)
        {
            for (int context = 0; context < 2; ++context)
                CLog::Instance()->Log("midi", CLog::kError, "The engine requires ", ports,
                                      " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ",
                                      kMaxPorts);
            ports = kMaxPorts;
        }
        for (ProcessDataWithBuffers* context : {&mSubBlock, &mHolding})
        {
            context->mMidiOutputPortCount = ports;
            context->mMidiOutputCount = 0;
            for (uint32_t p = 0; p < ports; ++p)
            {
                context->mMidiOutputPorts[p]->mEvents = context->OwnPortEvents(p);
                context->mMidiOutputPorts[p]->mCount = 0;
            }
        }
    }

    mIdOffset = idOffset;
    mOutputs.Zero();
    mFeedback.Zero();
    RestartFill();
    return true;
}

bool Rebufferizer::SetInternalBlockSize(uint32_t frames)
{
    if (frames == 0 || frames > kMaxInternalBlockSize)
        return false;
    mInfo.mLatency = frames;
    return true;
}

void Rebufferizer::RestartFill()
{
    mFill = 0;
    mPendingTempo = 0.0f;
    mPendingPosition = 0.0f;
    mPendingPlaying = 0;
}

void Rebufferizer::ClearBuffers()
{
    mOutputs.Zero();
    mFeedback.Zero();
}

void Rebufferizer::SetFixedBlockSize(uint32_t frames, bool fixed)
{
    mFixedBlockSize = frames;
    mFixed = fixed ? 1 : 0;
}

void Rebufferizer::Refuse(Refusal kind, uint32_t count, uint32_t expected)
{
    mLastRefusal.store(static_cast<uint32_t>(kind), std::memory_order_relaxed);
    mLastRefusalCount.store(count, std::memory_order_relaxed);
    mLastRefusalExpected.store(expected, std::memory_order_relaxed);
    mRefusals.fetch_add(1, std::memory_order_relaxed);
    mRefusalPending.store(true, std::memory_order_release);
}

std::optional<std::string> Rebufferizer::TakeRefusalReport()
{
    if (!mRefusalPending.exchange(false, std::memory_order_acquire))
        return std::nullopt;
    const std::string count = std::to_string(mLastRefusalCount.load(std::memory_order_relaxed));
    const std::string expected = std::to_string(mLastRefusalExpected.load(std::memory_order_relaxed));
    switch (static_cast<Refusal>(mLastRefusal.load(std::memory_order_relaxed)))
    {
    case Refusal::kInput:
        return "Data input (" + count + ") bigger than rebufferizer init (" + expected + ")";
    case Refusal::kOutput:
        return "Data output (" + count + ") bigger than rebufferizer init (" + expected + ")";
    case Refusal::kFeedback:
        return "Data feedback (" + count + ") not equal to rebufferizer init (" + expected + ")";
    case Refusal::kBlockSize:
        return "Rebufferizer has no usable internal block size (" + count + ")";
    case Refusal::kNone:
        break;
    }
    return std::nullopt;
}

void Rebufferizer::PrepareContexts(const ProcessDataWithBuffers& host)
{
    const uint32_t version = mInfo.mVersion;
    for (ProcessDataWithBuffers* context : {&mSubBlock, &mHolding})
    {
        context->mOfflineV1 = host.mOfflineV1;
        context->mSampleRateV1 = host.mSampleRateV1;
        context->mTempoV1 = host.mTempoV1;
        context->mPlayingV1 = host.mPlayingV1;
        context->mOutputCount = host.mOutputCount;
        context->mAdditionalOutputCount = host.mAdditionalOutputCount;
        context->mFrameCount = mInfo.mLatency;
        if (version >= 3)
        {
            context->mOffline = host.mOffline;
            context->mSampleRate = host.mSampleRate;
            context->mTempo = host.mTempo;
            context->mPlaying = host.mPlaying;
            context->mSongPosition = host.mSongPosition;
        }
        context->mMidiOutputPortCount = version >= 6 ? std::min(host.mMidiOutputPortCount, kMaxPorts) : 0;
    }
    mSubBlock.mInputCount = host.mInputs != nullptr ? host.mInputCount : 0;
    if (version >= 4 && host.mAdditionalInputs != nullptr)
    {
        mAuxCount = std::min(mInfo.mAdditionalInputChannels, host.mAdditionalInputCount);
        mHostAux = host.mAdditionalInputs;
    }
    else
    {
        mAuxCount = 0;
        mHostAux = nullptr;
    }
    mSubBlock.mAdditionalInputCount = mAuxCount;
}

void Rebufferizer::CopyInput(const ProcessDataWithBuffers& host, uint32_t hostFrame, uint32_t frames)
{
    for (uint32_t c = 0; c < mSubBlock.mInputCount; ++c)
        if (host.mInputs[c] != nullptr)
            std::memcpy(mInputs.mPointers[c] + mFill, host.mInputs[c] + hostFrame, frames * sizeof(float));
    for (uint32_t c = 0; c < mAuxCount; ++c)
        if (mHostAux[c] != nullptr)
            std::memcpy(mAuxInputs.mPointers[c] + mFill, mHostAux[c] + hostFrame, frames * sizeof(float));
}

Rebufferizer::CarryOver* Rebufferizer::FindCarryOver(int32_t id)
{
    for (auto& record : mCarryOver)
        if (record.mId == id)
            return &record;
    return nullptr;
}

const ParameterPacket* Rebufferizer::FindSubBlockParameter(int32_t id) const
{
    for (uint32_t i = 0; i < mSubBlock.mParameterInputCount; ++i)
        if (mSubBlock.mParameterInputs[i].mId == id)
            return &mSubBlock.mParameterInputs[i];
    return nullptr;
}

bool Rebufferizer::HostHasChangePoint(const ProcessDataWithBuffers& host, int32_t id)
{
    if (host.mParameterInputs == nullptr)
        return false;
    const uint32_t count = std::min(host.mParameterInputCount, kParameterCapacity);
    for (uint32_t i = 0; i < count; ++i)
        if (host.mParameterInputs[i].mId == id)
            return true;
    return false;
}

float Rebufferizer::ReadCurrent(int32_t id)
{
    float value = 0.0f;
    if (mRead == nullptr || !mRead(mReadContext, id, value))
        return 0.0f;
    return value;
}

void Rebufferizer::AppendParameter(int32_t id, int32_t offset, float value)
{
    if (mSubBlock.mParameterInputCount >= kParameterCapacity)
        return;
    mSubBlock.mParameterInputs[mSubBlock.mParameterInputCount++] = ParameterPacket{id, offset, value};
}

void Rebufferizer::ResampleParameters(const ProcessDataWithBuffers& host, uint32_t position, uint32_t length,
                                      uint32_t offset, bool smallBlocks)
{
    const int64_t p = position;
    const int64_t f = offset;
    ForEachRun(host, [&](const Run& run) {
        const int32_t id = run.Id();
        const ParameterPacket* u = LastPointAtOrBefore(run, p);
        if (run.Size() >= 2 && p < static_cast<int64_t>(length) && run.mFirst->mSampleOffset == 0 &&
            run.Last().mSampleOffset == 0)
        {
            for (const ParameterPacket* q = run.mFirst; q != run.mEnd; ++q)
                AppendParameter(id, static_cast<int32_t>(f), q->mValue);
            return;
        }
        int64_t s = 0;
        float x = 0.0f;
        if (u != nullptr)
        {
            s = u->mSampleOffset;
            x = u->mValue;
        }
        else if (const CarryOver* record = FindCarryOver(id))
        {
            s = record->mOffset;
            x = record->mValue;
        }
        else if (const ParameterPacket* entry = smallBlocks ? FindSubBlockParameter(id) : nullptr)
        {
            s = entry->mSampleOffset;
            x = entry->mValue;
        }
        else
        {
            x = ReadCurrent(id);
            if (mCarryOver.size() < kCarryOverCapacity)
                mCarryOver.push_back(CarryOver{id, 0, x, mSequence});
        }
        float value = 0.0f;
        if (ValueOfRun(run, u, s, x, p, length, f, smallBlocks, value))
            AppendParameter(id, static_cast<int32_t>(f), value);
    });
}

void Rebufferizer::MoveMidiEvents(const ProcessDataWithBuffers& host, uint32_t position, uint32_t length,
                                  uint32_t offset)
{
    if (host.mMidiInputs == nullptr)
        return;
    const uint32_t room = ProcessDataWithBuffers::kMidiInputCapacity - mSubBlock.mMidiInputCount;
    const uint32_t examined = std::min(host.mMidiInputCount, room);
    const int64_t p = position;
    const int64_t end = p + length;
    const int64_t n = mHostFrames;
    for (uint32_t i = 0; i < examined; ++i)
    {
        MIDIPacket event = host.mMidiInputs[i];
        // An event before the block cannot be honoured later than its first frame.
        const int64_t at = std::max<int64_t>(event.mSampleOffset, 0);
        int64_t target = -1;
        if (at >= p && at < end)
            target = offset + (at - p);
        else if (end >= n && at >= n)
            target = offset + n - p - 1; // past the block: the last frame of the block
        if (target < 0 || mSubBlock.mMidiInputCount >= ProcessDataWithBuffers::kMidiInputCapacity)
            continue;
        event.mSampleOffset = static_cast<int32_t>(target);
        mSubBlock.mMidiInputs[mSubBlock.mMidiInputCount++] = event;
    }
}

void Rebufferizer::DeliverOutputs(ProcessDataWithBuffers& source, ProcessDataWithBuffers& host, uint32_t count,
                                  uint32_t sourceFrame, uint32_t hostFrame, bool keep)
{
    if (count != 0)
    {
        if (host.mOutputs != nullptr)
            for (uint32_t c = 0; c < host.mOutputCount; ++c)
                if (host.mOutputs[c] != nullptr)
                    std::memcpy(host.mOutputs[c] + hostFrame, mOutputs.mPointers[c] + sourceFrame,
                                count * sizeof(float));
        if (host.mAdditionalOutputs != nullptr)
            for (uint32_t c = 0; c < host.mAdditionalOutputCount; ++c)
                if (host.mAdditionalOutputs[c] != nullptr)
                    std::memcpy(host.mAdditionalOutputs[c] + hostFrame, mFeedback.mPointers[c] + sourceFrame,
                                count * sizeof(float));
    }

    if (host.mMidiOutput != nullptr)
        MoveEvents(source.mMidiOutput, source.mMidiOutputCount, host.mMidiOutput, host.mMidiOutputCount,
                   kMidiCapacity, count, hostFrame, keep);

    const uint32_t hostPorts = std::min(host.mMidiOutputPortCount, kMaxPorts);
    for (uint32_t p = 0; p < hostPorts && host.mMidiOutputPorts != nullptr; ++p)
    {
        if (p >= source.mMidiOutputPortCount)
        {
            mUnknownPorts.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        MidiOutputPort* from = source.mMidiOutputPorts[p];
        MidiOutputPort* to = host.mMidiOutputPorts[p];
        if (from == nullptr || to == nullptr)
            continue;
        MoveEvents(from->mEvents, from->mCount, to->mEvents, to->mCount, kMidiCapacity, count, hostFrame, keep);
    }

    if (source.mParameterOutputs == nullptr)
        return;
    const uint32_t n = std::min(source.mParameterOutputCount, kParameterOutputCapacity);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        ParameterPacket packet = source.mParameterOutputs[i];
        if (packet.mSampleOffset < static_cast<int32_t>(count))
        {
            if (host.mParameterOutputs != nullptr && host.mParameterOutputCount < kParameterOutputCapacity)
            {
                packet.mSampleOffset += static_cast<int32_t>(hostFrame);
                host.mParameterOutputs[host.mParameterOutputCount++] = packet;
            }
        }
        else if (keep)
        {
            packet.mSampleOffset -= static_cast<int32_t>(count);
            source.mParameterOutputs[kept++] = packet;
        }
    }
    if (keep)
        source.mParameterOutputCount = kept;
}

void Rebufferizer::ResetOutgoing(ProcessDataWithBuffers& context)
{
    // The engine may have pointed the lists at its own records during the previous sub-block.
    context.mMidiOutput = context.OwnMidiOutput();
    context.mMidiOutputCount = 0;
    for (uint32_t p = 0; p < kMaxPorts; ++p)
    {
        context.mMidiOutputPorts[p]->mEvents = context.OwnPortEvents(p);
        context.mMidiOutputPorts[p]->mCount = 0;
    }
    context.mParameterOutputCount = 0;
}

void Rebufferizer::HandOverToHolding()
{
    const auto append = [](const MIDIPacket* from, uint32_t fromCount, MIDIPacket* to, uint32_t& toCount) {
        if (from == nullptr || to == nullptr)
            return;
        const uint32_t n = std::min(fromCount, kMidiCapacity);
        for (uint32_t i = 0; i < n && toCount < kMidiCapacity; ++i)
            to[toCount++] = from[i];
    };
    append(mSubBlock.mMidiOutput, mSubBlock.mMidiOutputCount, mHolding.mMidiOutput, mHolding.mMidiOutputCount);
    const uint32_t ports = std::min(mHolding.mMidiOutputPortCount, kMaxPorts);
    for (uint32_t p = 0; p < ports && p < mSubBlock.mMidiOutputPortCount; ++p)
    {
        const MidiOutputPort* from = mSubBlock.mMidiOutputPorts[p];
        MidiOutputPort* to = mHolding.mMidiOutputPorts[p];
        append(from->mEvents, from->mCount, to->mEvents, to->mCount);
    }
    const uint32_t values = std::min(mSubBlock.mParameterOutputCount, kParameterOutputCapacity);
    if (mSubBlock.mParameterOutputs != mHolding.mParameterOutputs)
        std::copy(mSubBlock.mParameterOutputs, mSubBlock.mParameterOutputs + values, mHolding.mParameterOutputs);
    mHolding.mParameterOutputCount = values;
}

void Rebufferizer::CarryOverBookkeeping(const ProcessDataWithBuffers& host, uint32_t frames)
{
    const uint32_t blockSize = mInfo.mLatency;
    const bool smallBlocks = frames < blockSize;
    const int64_t counter = mSequence;
    if (!mCarryOver.empty() && mCarryOver.front().mOffset == -1 && mThreshold != counter - 1)
    {
        // The previous stretch completed a sub-block: parameters still gliding from an earlier
        // host block keep their last value in the new sub-block.
        for (const auto& record : mCarryOver)
            if (static_cast<int64_t>(record.mSequence) > mThreshold && !HostHasChangePoint(host, record.mId))
                AppendParameter(record.mId, std::max(record.mOffset, 0), record.mValue);
        mThreshold = static_cast<int32_t>(counter - 1);
    }
    else if (mSubBlocksProcessed == 0)
    {
        const int64_t k = smallBlocks ? blockSize / std::max<uint32_t>(frames, 1) + 1 : 2;
        if (mThreshold < counter && k < counter && mThreshold < counter - k)
            mThreshold = static_cast<int32_t>(counter - k);
    }
    if (smallBlocks)
        ++mSequence;
}

void Rebufferizer::UpdateCarryOver(const ProcessDataWithBuffers& host, uint32_t consumed, uint32_t stretch,
                                   bool convert)
{
    const int64_t c = consumed;
    const int64_t length = stretch;
    if (convert)
        for (auto& record : mCarryOver)
            record.mOffset += static_cast<int32_t>(c - length + 1);

    const int64_t p = c - 1;
    const int64_t fill = static_cast<int64_t>(mFill) - 1;
    const bool smallBlocks = mHostFrames < mInfo.mLatency;
    ForEachRun(host, [&](const Run& run) {
        if (run.Last().mSampleOffset <= c - length)
            return;
        const int32_t id = run.Id();
        CarryOver* record = FindCarryOver(id);
        const ParameterPacket* u = LastPointAtOrBefore(run, p);
        int64_t s = 0;
        float x = 0.0f;
        if (u != nullptr)
        {
            s = u->mSampleOffset;
            x = u->mValue;
        }
        else if (record != nullptr)
        {
            s = record->mOffset;
            x = record->mValue;
        }
        else
            x = ReadCurrent(id);
        float value = run.Last().mValue;
        if (!(run.Size() >= 2 && run.mFirst->mSampleOffset == 0 && run.Last().mSampleOffset == 0))
            if (!ValueOfRun(run, u, s, x, p, length - 1, fill, smallBlocks, value))
                return;
        if (record != nullptr)
        {
            record->mValue = value;
            record->mOffset = static_cast<int32_t>(fill);
        }
        else if (mCarryOver.size() < kCarryOverCapacity)
            mCarryOver.push_back(CarryOver{id, static_cast<int32_t>(fill), value, mSequence - 1});
    });

    if (convert)
        for (auto& record : mCarryOver)
            record.mOffset = static_cast<int32_t>(fill);
}

bool Rebufferizer::Process(ProcessDataWithBuffers& host, void* readContext, ReadParameterFunction read, void* owner,
                           SubBlockFunction subBlock)
{
    if (host.mInputCount > mInfo.mInputChannels)
    {
        Refuse(Refusal::kInput, host.mInputCount, mInfo.mInputChannels);
        return false;
    }
    if (host.mOutputCount > mInfo.mOutputChannels)
    {
        Refuse(Refusal::kOutput, host.mOutputCount, mInfo.mOutputChannels);
        return false;
    }
    if (host.mAdditionalOutputCount != mInfo.mAdditionalOutputChannels)
    {
        Refuse(Refusal::kFeedback, host.mAdditionalOutputCount, mInfo.mAdditionalOutputChannels);
        return false;
    }
    const uint32_t blockSize = mInfo.mLatency;
    if (blockSize == 0 || blockSize > kMaxInternalBlockSize || subBlock == nullptr)
    {
        Refuse(Refusal::kBlockSize, blockSize, kMaxInternalBlockSize);
        return false;
    }

    const uint32_t frames = host.mFrameCount;
    const bool aligned = mFixed != 0 && frames == mFixedBlockSize && frames % blockSize == 0;
    const bool smallBlocks = frames < blockSize;
    mHostFrames = frames;
    mReadContext = readContext;
    mRead = read;
    mLastPartialStretch = 0;
    PrepareContexts(host);

    float tempo;
    float beatsPerFrame = 0.0f;
    float position = 0.0f;
    bool playing;
    if (mInfo.mVersion >= 3)
    {
        tempo = host.mTempo;
        playing = host.mPlaying != 0;
        position = host.mSongPosition;
        if (host.mSampleRate > 0.0f)
            beatsPerFrame = tempo / (host.mSampleRate * 60.0f);
    }
    else
    {
        tempo = host.mTempoV1;
        playing = host.mPlayingV1 != 0;
    }

    mSubBlocksProcessed = 0;
    uint32_t consumed = 0;
    uint32_t remaining = frames;
    while (remaining > 0)
    {
        const bool firstStretch = remaining == frames;
        if (mFill == 0)
        {
            mPendingTempo = tempo;
            mPendingPosition = playing ? position + static_cast<float>(consumed) * beatsPerFrame : 0.0f;
            mPendingPlaying = playing ? 1 : 0;
        }
        CarryOverBookkeeping(host, frames);
        const uint32_t room = blockSize - mFill;
        if (remaining < room)
        {
            CopyInput(host, consumed, remaining);
            if (mSubBlock.mParameterInputCount == 0 || smallBlocks)
                ResampleParameters(host, consumed, room, mFill, smallBlocks);
            MoveMidiEvents(host, consumed, remaining, mFill);
            DeliverOutputs(mHolding, host, remaining, mFill, consumed, true);
            mFill += remaining;
            consumed += remaining;
            mLastPartialStretch = remaining;
            remaining = 0;
        }
        else
        {
            if (room > 0)
                CopyInput(host, consumed, room);
            if (mFill == 0 || smallBlocks)
                ResampleParameters(host, consumed, room, mFill, smallBlocks);
            MoveMidiEvents(host, consumed, room, mFill);
            if (!aligned)
                DeliverOutputs(mHolding, host, room, mFill, consumed, true);

            if (mInfo.mVersion >= 3)
            {
                mSubBlock.mTempo = mPendingTempo;
                mSubBlock.mSongPosition = mPendingPosition;
                mSubBlock.mPlaying = mPendingPlaying;
            }
            mSubBlock.mTempoV1 = mPendingTempo;
            mSubBlock.mPlayingV1 = mPendingPlaying;
            const float drift = static_cast<float>(mFill) * beatsPerFrame - position + mPendingPosition;
            if (mPendingPlaying != 0 && mFill > 0 && firstStretch && std::fabs(drift) >= 0.00001f)
            {
                mSubBlock.mPositionCorrectionFrame = static_cast<int32_t>(mFill);
                mSubBlock.mPositionCorrectionSongPosition = position;
            }
            else
            {
                mSubBlock.mPositionCorrectionFrame = 0;
                mSubBlock.mPositionCorrectionSongPosition = mPendingPosition;
            }

            ResetOutgoing(mSubBlock);
            subBlock(owner, mSubBlock);
            ++mSubBlocksProcessed;
            if (!smallBlocks)
                ++mSequence;
            mSubBlock.mParameterInputCount = 0;
            mSubBlock.mMidiInputCount = 0;

            if (!aligned)
                HandOverToHolding();
            else
                DeliverOutputs(mSubBlock, host, room, mFill, consumed, false);
            mFill = 0;
            consumed += room;
            remaining -= room;
        }
        if (!mCarryOver.empty())
            UpdateCarryOver(host, consumed, mLastPartialStretch != 0 ? mLastPartialStretch : blockSize, true);
    }

    mCarryOver.erase(std::remove_if(mCarryOver.begin(), mCarryOver.end(),
                                    [this](const CarryOver& record) {
                                        return static_cast<int64_t>(record.mSequence) <= mThreshold;
                                    }),
                     mCarryOver.end());
    if (mThreshold < 0)
    {
        const auto lift = static_cast<uint32_t>(-static_cast<int64_t>(mThreshold));
        for (auto& record : mCarryOver)
            record.mOffset += static_cast<int32_t>(lift);
        mSequence += lift;
        mThreshold = 0;
    }
    UpdateCarryOver(host, consumed, mLastPartialStretch != 0 ? mLastPartialStretch : blockSize, false);
    return true;
}

} // namespace Quorvel::WrapperLib
