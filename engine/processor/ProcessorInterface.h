#pragma once

// The records and interfaces that cross between the plug-in and the engine library. Both
// deliverables compile this header; nothing here needs a library to link. Every record that one
// side writes and the other reads has its layout pinned by the assertions below, so a change
// that would break an installed engine/plug-in pair fails to compile instead.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Quorvel::Processor {

constexpr std::size_t kTextFieldSize = 256;

// Copies `text` into a fixed text field: truncated to the field, always terminated, and the rest
// of the field zero-filled, so that no stale bytes cross to the peer.
inline void CopyTextField(char (&field)[kTextFieldSize], const char* text)
{
    std::size_t length = 0;
    if (text != nullptr)
        while (length + 1 < kTextFieldSize && text[length] != '\0')
            ++length;
    if (length > 0)
        std::memcpy(field, text, length);
    std::memset(field + length, 0, kTextFieldSize - length);
}

// One MIDI message. The plug-in fills the sample offset of the events it passes in (the engine
// reads only the three message bytes); events the engine hands out carry offset 0.
struct MIDIPacket
{
    uint8_t mData[4] = {}; // status (type in the high nibble, channel 0-15 low), data 1, data 2, 0
    int32_t mSampleOffset = 0; // frame of the event within its block
    uint64_t mLength = 3;      // message bytes, always 3
};
static_assert(std::is_standard_layout_v<MIDIPacket>);
static_assert(offsetof(MIDIPacket, mSampleOffset) == 4);
static_assert(offsetof(MIDIPacket, mLength) == 8);
static_assert(sizeof(MIDIPacket) == 16);

// A parameter change, in either direction: the engine's own id and its own value scale.
struct ParameterPacket
{
    int32_t mId = -1; // -1: empty entry
    int32_t mSampleOffset = 0;
    float mValue = 0.0f;
};
static_assert(std::is_standard_layout_v<ParameterPacket>);
static_assert(offsetof(ParameterPacket, mSampleOffset) == 4);
static_assert(offsetof(ParameterPacket, mValue) == 8);
static_assert(sizeof(ParameterPacket) == 12);

// A data message (a block of bytes for a data parameter), in either direction. Whoever holds
// the record owns the bytes; `mFromArena` tells the plug-in which allocator they came from.
struct DataPacket
{
    int32_t mId = -1; // -1: empty entry
    uint8_t mFromArena = 0; // 1: a message arena of the plug-in, 0: the general heap
    uint64_t mSize = 0;
    const void* mData = nullptr;
};
static_assert(std::is_standard_layout_v<DataPacket>);
static_assert(offsetof(DataPacket, mFromArena) == 4);
static_assert(offsetof(DataPacket, mSize) == 8);
static_assert(offsetof(DataPacket, mData) == 16);
static_assert(sizeof(DataPacket) == 24);

// What GetParameterName / GetParameterInfo fill. The caller clears it to its defaults before
// every query and the engine writes only what differs.
struct ParameterInfo
{
    static constexpr int32_t kDataValue = 0;
    static constexpr int32_t kFloatValue = 1;

    char mName[kTextFieldSize] = {};
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    int32_t mDiscreteValueCount = 0; // values the processor expects, 0: continuous
    int32_t mValueKind = kFloatValue;
    uint64_t mDataSize = 0;
};
static_assert(std::is_standard_layout_v<ParameterInfo>);
static_assert(offsetof(ParameterInfo, mMinimum) == 256);
static_assert(offsetof(ParameterInfo, mMaximum) == 260);
static_assert(offsetof(ParameterInfo, mDiscreteValueCount) == 264);
static_assert(offsetof(ParameterInfo, mValueKind) == 268);
static_assert(offsetof(ParameterInfo, mDataSize) == 272);
static_assert(sizeof(ParameterInfo) == 280);

// The Info record, one layout per interface version. Versions 1-4 are plain records; version 5
// adds a virtual destructor, so its fields sit behind the table pointer.
struct Info
{
    uint32_t mParameterNumber = 0;
    uint32_t mOutputChannels = 2;
    uint32_t mInputChannels = 0;
};
struct Info_V2 : Info
{
    uint32_t mAdditionalOutputChannels = 0;
    uint32_t mLatency = 44;
    uint32_t mVersion = 2;
};
struct Info_V3 : Info_V2
{
};
struct Info_V4 : Info_V3
{
    uint32_t mAdditionalInputChannels = 0;
};
struct Info_V5 : Info_V4
{
    virtual ~Info_V5() = default;
    uint8_t mOptionFlag = 0;
};
struct Info_V6 : Info_V5
{
    uint32_t mMidiOutputPorts = 0;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
};
// The field offsets inside the inheritance chain are checked by the engine's tests (offsetof
// is not portable across bases); the sizes are pinned here.
static_assert(sizeof(Info) == 12);
static_assert(sizeof(Info_V4) == 28);
static_assert(sizeof(Info_V5) == 40);
static_assert(sizeof(Info_V6) == 56);

// One MIDI output port list of the process data: the engine writes the count and may point the
// list at its own records.
struct MidiOutputPort
{
    uint32_t mCount = 0;
    MIDIPacket* mEvents = nullptr;
};
static_assert(std::is_standard_layout_v<MidiOutputPort>);
static_assert(offsetof(MidiOutputPort, mEvents) == 8);
static_assert(sizeof(MidiOutputPort) == 16);

// The process context of one block: audio channel pointers, timing, the events for the engine
// and the lists the engine fills. The engine reads and writes it by position, so its layout is
// pinned below. The context owns one buffer block holding every list at its full capacity,
// allocated by the constructor: contexts are built at set-up, never on the audio thread.
struct ProcessDataWithBuffers
{
    static constexpr uint32_t kMaxMidiOutputPorts = 4;
    static constexpr uint32_t kMidiInputCapacity = 1024;
    static constexpr uint32_t kMidiOutputCapacity = 1024; // main list and each port
    static constexpr uint32_t kParameterInputCapacity = 16384;
    static constexpr uint32_t kParameterOutputCapacity = 4096;
    static constexpr uint32_t kDataInputCapacity = 4096;

    // Timing read by processors of interface versions below 3.
    uint32_t mOfflineV1 = 0;
    float mSampleRateV1 = 44100.0f;
    float mTempoV1 = 120.0f;
    uint8_t mPlayingV1 = 0;

    float** mOutputs = nullptr;
    float** mInputs = nullptr; // null without input
    uint32_t mInputCount = 0;  // 0 to 2
    uint32_t mOutputCount = 0; // 1 or 2
    uint32_t mFrameCount = 0;

    // Events for the engine.
    uint32_t mMidiInputCount = 0;
    MIDIPacket* mMidiInputs = nullptr;
    uint32_t mParameterInputCount = 0;
    ParameterPacket* mParameterInputs = nullptr; // sorted by id, then offset
    uint32_t mDataInputCount = 0;
    DataPacket* mDataInputs = nullptr;

    // Filled by the engine.
    uint32_t mParameterOutputCount = 0;
    ParameterPacket* mParameterOutputs = nullptr;
    uint32_t mDataOutputCount = 0;
    DataPacket* mDataOutputs = nullptr; // the engine's own records
    uint32_t mMidiOutputCount = 0;
    MIDIPacket* mMidiOutput = nullptr;

    float** mAdditionalOutputs = nullptr; // feedback streams of the processor
    uint32_t mAdditionalOutputCount = 0;

    // Timing read by processors of interface version 3 and later.
    uint32_t mOffline = 0; // 1 while the host renders offline
    float mSampleRate = 44100.0f;
    float mTempo = 120.0f; // beats per minute
    uint8_t mPlaying = 0;
    float mSongPosition = 0.0f; // quarter notes

    float** mAdditionalInputs = nullptr; // side-chain inputs, null without
    uint32_t mAdditionalInputCount = 0;  // 0 to 2
    MidiOutputPort** mMidiOutputPorts = nullptr; // kMaxMidiOutputPorts lists
    uint32_t mMidiOutputPortCount = 0;           // lists in use, at most kMaxMidiOutputPorts

    // The frame of this sub-block at which the host block begins (0 when none) and the host's
    // song position at that frame; otherwise the sub-block's own start position.
    int32_t mPositionCorrectionFrame = 0;
    float mPositionCorrectionSongPosition = 0.0f;

    void* mOwnBuffer = nullptr;

    ProcessDataWithBuffers()
    {
        // Layout of the block: data inputs, MIDI inputs, MIDI outputs, four port arrays, the four
        // port list records, the array of pointers to them, parameter inputs, parameter outputs.
        constexpr std::size_t kMidiArrays = 2 + kMaxMidiOutputPorts;
        constexpr std::size_t kBytes = kDataInputCapacity * sizeof(DataPacket) +
                                       kMidiArrays * kMidiOutputCapacity * sizeof(MIDIPacket) +
                                       kMaxMidiOutputPorts * (sizeof(MidiOutputPort) + sizeof(MidiOutputPort*)) +
                                       (kParameterInputCapacity + kParameterOutputCapacity) * sizeof(ParameterPacket);
        static_assert(sizeof(DataPacket) % alignof(MIDIPacket) == 0 && sizeof(MIDIPacket) % 8 == 0);
        auto* block = static_cast<unsigned char*>(::operator new(kBytes));
        std::memset(block, 0, kBytes);
        mOwnBuffer = block;
        unsigned char* at = block;
        const auto take = [&at]<class T>(T* /*type*/, std::size_t count, bool emptyIds) {
            T* first = reinterpret_cast<T*>(at);
            for (std::size_t i = 0; i < count; ++i)
            {
                T* record = new (at + i * sizeof(T)) T{};
                if constexpr (requires { record->mId; })
                    record->mId = emptyIds ? -1 : record->mId;
            }
            at += count * sizeof(T);
            return first;
        };
        mDataInputs = take(static_cast<DataPacket*>(nullptr), kDataInputCapacity, true);
        mMidiInputs = take(static_cast<MIDIPacket*>(nullptr), kMidiInputCapacity, false);
        mMidiOutput = take(static_cast<MIDIPacket*>(nullptr), kMidiOutputCapacity, false);
        MIDIPacket* portArrays[kMaxMidiOutputPorts];
        for (auto& array : portArrays)
            array = take(static_cast<MIDIPacket*>(nullptr), kMidiOutputCapacity, false);
        MidiOutputPort* lists = take(static_cast<MidiOutputPort*>(nullptr), kMaxMidiOutputPorts, false);
        mMidiOutputPorts = reinterpret_cast<MidiOutputPort**>(at);
        at += kMaxMidiOutputPorts * sizeof(MidiOutputPort*);
        for (uint32_t p = 0; p < kMaxMidiOutputPorts; ++p)
        {
            lists[p].mEvents = portArrays[p];
            mMidiOutputPorts[p] = &lists[p];
        }
        mParameterInputs = take(static_cast<ParameterPacket*>(nullptr), kParameterInputCapacity, true);
        mParameterOutputs = take(static_cast<ParameterPacket*>(nullptr), kParameterOutputCapacity, true);
    }
    ~ProcessDataWithBuffers() { ::operator delete(mOwnBuffer); }
    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    // The lists of this context's own block (the engine may repoint mMidiOutput and the ports).
    MIDIPacket* OwnMidiOutput() const
    {
        return reinterpret_cast<MIDIPacket*>(static_cast<unsigned char*>(mOwnBuffer) +
                                             kDataInputCapacity * sizeof(DataPacket) +
                                             kMidiInputCapacity * sizeof(MIDIPacket));
    }
    MIDIPacket* OwnPortEvents(uint32_t port) const { return OwnMidiOutput() + kMidiOutputCapacity * (1 + port); }
};
static_assert(std::is_standard_layout_v<ProcessDataWithBuffers>);
static_assert(offsetof(ProcessDataWithBuffers, mSampleRateV1) == 4);
static_assert(offsetof(ProcessDataWithBuffers, mTempoV1) == 8);
static_assert(offsetof(ProcessDataWithBuffers, mPlayingV1) == 12);
static_assert(offsetof(ProcessDataWithBuffers, mOutputs) == 16);
static_assert(offsetof(ProcessDataWithBuffers, mInputs) == 24);
static_assert(offsetof(ProcessDataWithBuffers, mInputCount) == 32);
static_assert(offsetof(ProcessDataWithBuffers, mOutputCount) == 36);
static_assert(offsetof(ProcessDataWithBuffers, mFrameCount) == 40);
static_assert(offsetof(ProcessDataWithBuffers, mMidiInputCount) == 44);
static_assert(offsetof(ProcessDataWithBuffers, mMidiInputs) == 48);
static_assert(offsetof(ProcessDataWithBuffers, mParameterInputCount) == 56);
static_assert(offsetof(ProcessDataWithBuffers, mParameterInputs) == 64);
static_assert(offsetof(ProcessDataWithBuffers, mDataInputCount) == 72);
static_assert(offsetof(ProcessDataWithBuffers, mDataInputs) == 80);
static_assert(offsetof(ProcessDataWithBuffers, mParameterOutputCount) == 88);
static_assert(offsetof(ProcessDataWithBuffers, mParameterOutputs) == 96);
static_assert(offsetof(ProcessDataWithBuffers, mDataOutputCount) == 104);
static_assert(offsetof(ProcessDataWithBuffers, mDataOutputs) == 112);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputCount) == 120);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutput) == 128);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalOutputs) == 136);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalOutputCount) == 144);
static_assert(offsetof(ProcessDataWithBuffers, mOffline) == 148);
static_assert(offsetof(ProcessDataWithBuffers, mSampleRate) == 152);
static_assert(offsetof(ProcessDataWithBuffers, mTempo) == 156);
static_assert(offsetof(ProcessDataWithBuffers, mPlaying) == 160);
static_assert(offsetof(ProcessDataWithBuffers, mSongPosition) == 164);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalInputs) == 168);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalInputCount) == 176);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputPorts) == 184);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputPortCount) == 192);
static_assert(offsetof(ProcessDataWithBuffers, mPositionCorrectionFrame) == 196);
static_assert(offsetof(ProcessDataWithBuffers, mPositionCorrectionSongPosition) == 200);
static_assert(offsetof(ProcessDataWithBuffers, mOwnBuffer) == 208);
static_assert(sizeof(ProcessDataWithBuffers) == 216);

// The caller's handler given to SetHost.
class IProcessorHandler
{
public:
    static constexpr int32_t kLogWarning = 1;
    static constexpr int32_t kLogError = 2;

    // kind 1: warning, 2: error, anything else: notice.
    virtual void Log(const char* text, int32_t kind) = 0;
    virtual void DumpData(const void* data, uint64_t size) = 0;

protected:
    ~IProcessorHandler() = default;
};

// Version 1. A caller reads the version from the Info record and uses only the operations of
// that version; every later version keeps these slots and appends its own.
class IProcessor
{
public:
    // The record's fields from mParameterNumber on (callers of versions 1-5).
    virtual Info* GetInfo() = 0;
    // Block entry of versions 0 and 1.
    virtual bool ProcessHostBlock(ProcessDataWithBuffers* data) = 0;
    virtual bool Initialize(const float* sampleRate) = 0;
    virtual bool SetHost(IProcessorHandler* handler) = 0;
    virtual bool Terminate() = 0;
    virtual bool Reserved1() { return true; }
    virtual bool Reserved2() { return true; }
    virtual bool GetParameter(uint32_t id, float* value) = 0;
    virtual bool SetParameter(uint32_t id, float value) = 0;
    virtual bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) = 0;
    virtual bool IsDataParameter(uint32_t id, const void* data, const uint32_t* size) = 0;
    virtual bool GetParameterName(uint32_t id, ParameterInfo* info) = 0;
    virtual bool GetParameterInfo(uint32_t index, int32_t* id, ParameterInfo* info) = 0;
    virtual ~IProcessor() = default;
};

class IProcessor_V2 : public IProcessor
{
public:
    virtual int32_t GetVersion() = 0;
    virtual int32_t GetParameterCount() = 0;
    virtual bool ProcessV2(ProcessDataWithBuffers* data)
    {
        (void)data;
        return false;
    }
    virtual bool PushMidiEvent(const MIDIPacket* event) = 0;
    virtual bool OnHostSet() { return true; }
    virtual bool OnTerminate() { return true; }
    virtual bool Reserved3() { return false; }
    virtual bool BeginBlock() = 0;
    virtual bool BeginEvents() { return true; }
    virtual bool GetOutputParameters(ParameterPacket** list, uint32_t* count) = 0;
    virtual bool GetOutputData(DataPacket** list, uint32_t* count) = 0;
    virtual bool GetOutputEvents(MIDIPacket** list, uint32_t* count) = 0;
    virtual uint32_t GetInternalBlockSize(float sampleRate) = 0;
};

// Versions 1-3 read the Info record in this layout.
class IProcessor_V3 : public IProcessor_V2
{
public:
    virtual bool ProcessV3(ProcessDataWithBuffers* data)
    {
        (void)data;
        return false;
    }

protected:
    Info_V3 mInfoV3{};
};

class IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool ProcessV4(ProcessDataWithBuffers* data)
    {
        (void)data;
        return false;
    }
    virtual uint32_t GetLatency() = 0;
    virtual uint32_t GetExtraLatency() { return 0; }

protected:
    Info_V4 mInfoV4{};
};

class IProcessor_V5 : public IProcessor_V4
{
protected:
    Info_V5 mInfoV5{};
};

// Supplies the defaults that later versions keep: an implementation overrides only what it
// supports.
class IProcessor_V6 : public IProcessor_V5
{
public:
    virtual bool ProcessV6(ProcessDataWithBuffers* data)
    {
        (void)data;
        return false;
    }
    // The plug-in puts an idle instance into its engine cache and takes it out again.
    virtual void OnEnterCache() {}
    virtual void OnLeaveCache() {}
    virtual Info_V6* GetInfoV6() = 0;

    bool SetHost(IProcessorHandler* handler) override
    {
        mHandler = handler;
        const auto count = static_cast<uint32_t>(GetParameterCount());
        GetInfoV6()->mParameterNumber = count;
        mInfoV3.mParameterNumber = count;
        mInfoV4.mParameterNumber = count;
        mInfoV5.mParameterNumber = count;
        return OnHostSet();
    }
    bool Terminate() override { return OnTerminate(); }
    int32_t GetVersion() override { return static_cast<int32_t>(GetInfoV6()->mVersion); }
    uint32_t GetLatency() override { return GetInfoV6()->mLatency + GetExtraLatency(); }

protected:
    IProcessor_V6()
    {
        mInfoV3.mVersion = 3;
        mInfoV4.mVersion = 4;
        mInfoV5.mVersion = 5;
    }

    IProcessorHandler* mHandler = nullptr;
};

class IProcessor_V7 : public IProcessor_V6
{
public:
    // True while the instrument is still loading what it needs to play.
    virtual bool GetLoadingState() { return false; }
    virtual void FinishPendingLoads() {}
};

class IProcessor_V8 : public IProcessor_V7
{
public:
    // Block entry of versions 8 and 9.
    virtual bool Process(ProcessDataWithBuffers* data) = 0;
};

// Version 9 adds the sample-rate range of the Info record.
class IProcessor_V9 : public IProcessor_V8
{
};

constexpr int32_t kProcessorInterfaceVersion = 9;

// What the engine library's GetProcessorFactory returns. The three texts are read by the
// caller directly, right behind the table pointer.
class IProcessorFactory
{
public:
    virtual int32_t GetInterfaceVersion() = 0;
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() = default;

    char mVersion[kTextFieldSize];
    char mVendor[kTextFieldSize];
    char mName[kTextFieldSize];

protected:
    IProcessorFactory(const char* version, const char* vendor, const char* name)
    {
        CopyTextField(mVersion, version);
        CopyTextField(mVendor, vendor);
        CopyTextField(mName, name);
    }
};

// The engine library's one export.
extern "C" {
using GetProcessorFactoryFunction = IProcessorFactory* (*)();
}
constexpr const char* kGetProcessorFactorySymbol = "GetProcessorFactory";
// Optional second export of an engine library: the factory of a pre-processor shared by slots.
constexpr const char* kGetPreProcessorFactorySymbol = "GetPreProcessorFactory";

} // namespace Quorvel::Processor
