#pragma once

#include "basictools/CLog.h"
#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleProcessContext.h"
#include "engine/dsp/ParamNameBuffer.h"
#include "engine/processor/EventList.h"
#include "engine/processor/ProcessorInterface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Quorvel::Processor {

// Whether a MIDI message ends sound (a note-off, a note-on of velocity 0, a sustain release,
// all-sound-off, reset-all-controllers, all-notes-off): such messages must reach the instrument
// even when a block brings more events than the queue holds, or notes would hang.
inline bool IsReleaseMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    switch (status & 0xF0u)
    {
    case 0x80u:
        return true;
    case 0x90u:
        return data2 == 0;
    case 0xB0u:
        return (data1 == 64 && data2 < 64) || data1 == 120 || data1 == 121 || data1 == 123;
    default:
        return false;
    }
}

// Adds `status data1 data2` to a full-or-not event list. When the list is full a releasing
// message takes the place of the latest message that does not release anything (later messages
// move up, the order is kept); everything else that does not fit is dropped. Returns whether
// a message was lost (the new one or the one it replaced).
inline bool PushKeepingReleases(dsp::EventList& list, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (list.PushMidi(status, data1, data2))
        return false;
    if (!IsReleaseMessage(status, data1, data2))
        return true;
    for (uint32_t i = list.mCount; i-- > 0;)
    {
        const dsp::EventEntry& entry = list.mEntries[i];
        if (entry.mKind == dsp::EventList::kMidiKind &&
            IsReleaseMessage(entry.mPayload[0], entry.mPayload[1], entry.mPayload[2]))
            continue;
        std::memmove(&list.mEntries[i], &list.mEntries[i + 1], sizeof(dsp::EventEntry) * (list.mCount - 1 - i));
        --list.mCount;
        list.PushMidi(status, data1, data2);
        return true;
    }
    return true; // every queued message releases something: the newest one is the one dropped
}

// The processor interface over one instrument (a SynthProcessor): ids, names, the MIDI queue,
// block processing from the caller's process data and the pull operations. Parameter ids are
// the instrument's flat ids (module tree, then processor parameters), followed by two ids of
// the interface itself: the tooltip request and the tooltip text.
//
// The whole object is one allocation (the instrument and every list are held by value); all
// block operations are allocation-free and lock-free.
template <class Synth, bool kFlag = true>
class alignas(16) DsplibProcessor final : public IProcessor_V9
{
public:
    static constexpr uint32_t kExportCapacity = 256;

    DsplibProcessor() : mInfo(MakeInfo())
    {
        mTooltipUpdateId = Synth::kTreeParameterCount + mSynth.GetAdditionalParameterCount();
        mTooltipTextId = mTooltipUpdateId + 1;
        mParameterCount = mTooltipTextId + 1;
        mPortEvents.resize(mInfo->mMidiOutputPorts);
        mPortExports.resize(mInfo->mMidiOutputPorts);
        mInfo->mMaxSampleRate = 192000.0f;
    }

    // Members go in reverse order: port lists, the instrument (its threads stop if Terminate was
    // never called), then the Info record.
    ~DsplibProcessor() override = default;

    // Interface.
    Info* GetInfo() override { return mInfo.get(); }
    bool ProcessHostBlock(ProcessDataWithBuffers* data) override
    {
        (void)data;
        return false;
    }

    bool Initialize(const float* sampleRate) override
    {
        mReady = true;
        const float rate = ClampRate(sampleRate != nullptr ? *sampleRate : mInfo->mMinSampleRate);
        mBlockSize = GetInternalBlockSize(rate);
        mSynth.Init(mBlockSize, rate);
        ReportDroppedEvents();
        return true;
    }

    // Stops the modules' background threads; the caller deletes the processor afterwards.
    bool Terminate() override
    {
        mSynth.Terminate();
        ReportDroppedEvents();
        return true;
    }

    bool GetParameter(uint32_t id, float* value) override
    {
        if (value == nullptr)
            return false;
        if (id == mTooltipUpdateId)
            return true;
        // The tooltip text is a data parameter: the caller's value stays. Beyond it no parameter
        // exists, whatever the caller's value.
        if (id == mTooltipTextId)
            return *value != -1.0f;
        if (id > mTooltipTextId)
            return false;
        const float v = mSynth.GetParameterNormalized(id);
        *value = v;
        return v != -1.0f;
    }

    bool SetParameter(uint32_t id, float value) override
    {
        if (id < mTooltipUpdateId)
        {
            mSynth.SetParameterNormalized(id, value);
            // The host delivers all-notes-off as this parameter: turn it into the MIDI message the
            // players act on.
            if (id == Synth::kAllNotesOffId)
                CountDrop(PushKeepingReleases(mInputEvents, 0xB0, 123, 0));
            return true;
        }
        if (id == mTooltipUpdateId)
        {
            if (!(value >= static_cast<float>(mParameterCount)))
            {
                mTooltipRequested = true;
                mTooltipText[0] = '\0';
            }
            return true;
        }
        return false;
    }

    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override
    {
        if (id < mTooltipUpdateId)
        {
            const auto [bytes, data] = mSynth.GetDataParameter(id);
            const bool fits = bytes >= 1 && size != nullptr && bytes <= *size && buffer != nullptr;
            if (fits)
                std::memcpy(buffer, data, static_cast<std::size_t>(bytes));
            if (size != nullptr)
                *size = static_cast<uint32_t>(bytes);
            return fits;
        }
        return id == mTooltipTextId;
    }

    bool IsDataParameter(uint32_t id, const void* data, const uint32_t* size) override
    {
        (void)data;
        (void)size;
        return id == mTooltipTextId;
    }

    bool GetParameterName(uint32_t id, ParameterInfo* info) override
    {
        if (info == nullptr || id > mTooltipTextId)
            return false;
        if (id == mTooltipUpdateId)
        {
            CopyTextField(info->mName, "ToolTipUpdate");
            return true;
        }
        if (id == mTooltipTextId)
        {
            CopyTextField(info->mName, "ToolTipText");
            info->mValueKind = ParameterInfo::kDataValue;
            info->mDataSize = kTextFieldSize;
            return true;
        }
        // The requested length counts the terminating zero.
        dsp::ParamNameBuffer name(info->mName, kTextFieldSize, 1);
        mSynth.GetParameterName(id, name);
        const auto length = static_cast<std::size_t>(name.mLength);
        std::memset(info->mName + length, 0, kTextFieldSize - length);
        if (length == 0)
            return false;
        if (name.mRequestedLength > kTextFieldSize)
        {
            if (mHandler != nullptr)
            {
                const std::string message = "Param name too long: (" + std::to_string(name.mRequestedLength) +
                                            " chars instead of " + std::to_string(kTextFieldSize) + ") : " +
                                            std::string(info->mName, std::min<std::size_t>(length, 255));
                mHandler->Log(message.c_str(), IProcessorHandler::kLogError);
            }
            return false;
        }
        const auto [bytes, data] = mSynth.GetDataParameter(id);
        (void)data;
        if (bytes != 0)
        {
            info->mValueKind = ParameterInfo::kDataValue;
            info->mDataSize = bytes;
        }
        return true;
    }

    bool GetParameterInfo(uint32_t index, int32_t* id, ParameterInfo* info) override
    {
        if (index > mTooltipTextId)
            return false;
        if (id != nullptr)
            *id = static_cast<int32_t>(index);
        return GetParameterName(index, info);
    }

    int32_t GetParameterCount() override { return static_cast<int32_t>(mParameterCount); }

    bool PushMidiEvent(const MIDIPacket* event) override
    {
        if (event != nullptr)
            CountDrop(PushKeepingReleases(mInputEvents, event->mData[0], event->mData[1], event->mData[2]));
        return true;
    }

    bool BeginBlock() override
    {
        mInputEvents.mCount = 0;
        mOutputEvents.mCount = 0;
        for (dsp::EventList& list : mPortEvents)
            list.mCount = 0;
        return true;
    }

    bool GetOutputParameters(ParameterPacket** list, uint32_t* count) override
    {
        return mSynth.TakeOutputParameters(list, count);
    }

    bool GetOutputData(DataPacket** list, uint32_t* count) override
    {
        if (mTooltipRequested)
        {
            mTooltipRecord.mId = static_cast<int32_t>(mTooltipTextId);
            mTooltipRecord.mSize = kTextFieldSize;
            mTooltipRecord.mData = mTooltipText;
            mTooltipRequested = false;
            if (list != nullptr)
                *list = &mTooltipRecord;
            if (count != nullptr)
                *count = 1;
            return true;
        }
        return mSynth.TakeOutputData(list, count);
    }

    bool GetOutputEvents(MIDIPacket** list, uint32_t* count) override
    {
        (void)list;
        (void)count;
        return false;
    }

    uint32_t GetInternalBlockSize(float sampleRate) override
    {
        // About a quarter of a millisecond, in groups of four frames (0.000249433098 = 11 / 44100).
        const long n = std::lround(ClampRate(sampleRate) * 0.000249433098f);
        const auto frames = static_cast<uint32_t>(4 * n);
        return frames < 5 ? 4 : frames;
    }

    uint32_t GetExtraLatency() override { return 0; }
    bool ProcessV6(ProcessDataWithBuffers* data) override
    {
        (void)data;
        return false;
    }
    Info_V6* GetInfoV6() override { return mInfo.get(); }

    bool GetLoadingState() override
    {
        if constexpr (requires(Synth& s) { s.IsLoading(); })
            return mSynth.IsLoading();
        else
            return false;
    }

    void FinishPendingLoads() override
    {
        if constexpr (requires(Synth& s) { s.FinishPendingLoads(); })
            mSynth.FinishPendingLoads();
    }

    bool Process(ProcessDataWithBuffers* data) override
    {
        if (data == nullptr)
            return true;
        const uint32_t frames = data->mFrameCount;
        ClearChannels(data->mOutputs, data->mOutputCount, frames);
        ClearChannels(data->mAdditionalOutputs, std::min<uint32_t>(data->mAdditionalOutputCount, 255), frames);
        if (!mReady)
            return true;
        // The modules are prepared for blocks of the internal size in groups of four frames; any
        // other block would run them past their buffers, so it stays silent.
        if (frames == 0 || frames > mBlockSize || frames % 4 != 0)
            return true;

        dsp::ModuleProcessContext context;
        context.mInputs = data->mInputs;
        context.mSideChainInputs = data->mAdditionalInputs;
        context.mOutputs = data->mOutputs;
        context.mAdditionalOutputs = data->mAdditionalOutputs;
        context.mEventsIn = &mInputEvents;
        context.mEventsOut = &mOutputEvents;
        context.mInputCount = data->mInputCount;
        context.mSideChainInputCount = data->mAdditionalInputCount;
        context.mOutputCount = data->mOutputCount;
        context.mAdditionalOutputCount = data->mAdditionalOutputCount;
        context.mFrameCount = frames;
        context.mTempo = data->mTempo;
        context.mSongPosition = data->mSongPosition;
        context.mTransportPlaying = data->mPlaying != 0;
        context.mOffline = data->mOffline == 1 ? 1 : 0;
        context.mHostValue1 = static_cast<uint32_t>(data->mPositionCorrectionFrame);
        context.mHostValue2 = data->mPositionCorrectionSongPosition;
        dsp::RunModuleBlock(mSynth, context);

        data->mMidiOutputCount = Export(mOutputEvents, mExport.data());
        data->mMidiOutput = mExport.data();
        const uint32_t ports = std::min<uint32_t>(
            {data->mMidiOutputPortCount, static_cast<uint32_t>(mPortExports.size()),
             ProcessDataWithBuffers::kMaxMidiOutputPorts});
        for (uint32_t p = 0; data->mMidiOutputPorts != nullptr && p < ports; ++p)
        {
            MidiOutputPort* port = data->mMidiOutputPorts[p];
            if (port == nullptr)
                continue;
            port->mCount = Export(mPortEvents[p], mPortExports[p].data());
            port->mEvents = mPortExports[p].data();
        }
        return true;
    }

    // For tests and tools in the same library.
    Synth& GetSynth() { return mSynth; }
    uint32_t GetDroppedEventCount() const { return mDroppedEvents.load(std::memory_order_relaxed); }
    uint32_t GetBlockSize() const { return mBlockSize; }

private:
    static std::unique_ptr<Info_V6> MakeInfo()
    {
        auto info = std::make_unique<Info_V6>();
        info->mVersion = static_cast<uint32_t>(kProcessorInterfaceVersion);
        info->mLatency = 44;
        return info;
    }

    float ClampRate(float rate) const
    {
        if (rate > mInfo->mMaxSampleRate)
            return mInfo->mMaxSampleRate;
        if (!(rate >= mInfo->mMinSampleRate)) // a non-number too
            return mInfo->mMinSampleRate;
        return rate;
    }

    static void ClearChannels(float** channels, uint32_t count, uint32_t frames)
    {
        if (channels == nullptr)
            return;
        for (uint32_t c = 0; c < count; ++c)
            if (channels[c] != nullptr)
                std::fill(channels[c], channels[c] + frames, 0.0f);
    }

    static uint32_t Export(const dsp::EventList& events, MIDIPacket* records)
    {
        uint32_t written = 0;
        const uint32_t count = std::min(events.mCount, dsp::EventList::kCapacity);
        for (uint32_t i = 0; i < count && written < kExportCapacity; ++i)
        {
            const dsp::EventEntry& entry = events.mEntries[i];
            if (entry.mKind != dsp::EventList::kMidiKind)
                continue;
            MIDIPacket& record = records[written++];
            std::memset(record.mData, 0, sizeof(record.mData));
            std::memcpy(record.mData, entry.mPayload, 3);
            record.mLength = 3;
        }
        return written;
    }

    // Audio thread: a counter only; the count is reported from the set-up thread.
    void CountDrop(bool dropped)
    {
        if (dropped)
            mDroppedEvents.fetch_add(1, std::memory_order_relaxed);
    }

    void ReportDroppedEvents()
    {
        if constexpr (requires(Synth& s) { s.ReportDroppedEvents(); })
            mSynth.ReportDroppedEvents();
        const uint32_t total = mDroppedEvents.load(std::memory_order_relaxed);
        if (total == mReportedDrops)
            return;
        CLog::Instance()->Log("process", CLog::kError, "MIDI input queue full: ", total - mReportedDrops,
                              " events dropped (note-offs kept)");
        mReportedDrops = total;
    }

    std::unique_ptr<Info_V6> mInfo;
    Synth mSynth;
    dsp::EventList mInputEvents;
    dsp::EventList mOutputEvents;
    std::array<MIDIPacket, kExportCapacity> mExport{};
    std::vector<dsp::EventList> mPortEvents;
    std::vector<std::array<MIDIPacket, kExportCapacity>> mPortExports;
    DataPacket mTooltipRecord{};
    char mTooltipText[kTextFieldSize] = {};
    bool mTooltipRequested = false;
    bool mReady = false;
    uint32_t mBlockSize = 0;
    uint32_t mTooltipUpdateId = 0;
    uint32_t mTooltipTextId = 0;
    uint32_t mParameterCount = 0;
    std::atomic<uint32_t> mDroppedEvents{0};
    uint32_t mReportedDrops = 0;
};

} // namespace Quorvel::Processor
