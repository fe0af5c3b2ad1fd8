#pragma once

// The records and interfaces that cross between the plug-in and the engine library. Both
// deliverables compile this header; nothing here needs a library to link. Every record that one
// side writes and the other reads has its layout pinned by the assertions below, so a change
// that would break an installed engine/plug-in pair fails to compile instead.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// One MIDI message as the caller passes it in and the engine hands it out.
struct MIDIPacket
{
    uint8_t mData[8] = {}; // status, data 1, data 2, then zeros
    uint64_t mLength = 3;
};
static_assert(std::is_standard_layout_v<MIDIPacket>);
static_assert(sizeof(MIDIPacket) == 16);
static_assert(offsetof(MIDIPacket, mLength) == 8);

// An outgoing parameter change of the engine; the two values are the caller's business.
struct ParameterPacket
{
    int32_t mId = -1; // -1: free
    uint32_t mValue1 = 0;
    uint32_t mValue2 = 0;
};
static_assert(std::is_standard_layout_v<ParameterPacket>);
static_assert(sizeof(ParameterPacket) == 12);
static_assert(offsetof(ParameterPacket, mValue2) == 8);

// An outgoing data parameter of the engine (the tooltip text, for instance).
struct DataPacket
{
    int32_t mId = -1; // -1: free
    uint64_t mSize = 0;
    const void* mData = nullptr;
};
static_assert(std::is_standard_layout_v<DataPacket>);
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
    uint32_t mFlags = 0;
    int32_t mValueKind = kFloatValue;
    uint64_t mDataSize = 0;
};
static_assert(std::is_standard_layout_v<ParameterInfo>);
static_assert(offsetof(ParameterInfo, mMinimum) == 256);
static_assert(offsetof(ParameterInfo, mMaximum) == 260);
static_assert(offsetof(ParameterInfo, mFlags) == 264);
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

// One MIDI output port of the process data: the engine writes the count and the pointer.
struct MidiOutputPort
{
    uint32_t mCount = 0;
    MIDIPacket* mEvents = nullptr;
};
static_assert(std::is_standard_layout_v<MidiOutputPort>);
static_assert(offsetof(MidiOutputPort, mEvents) == 8);

// The caller's description of one internal block.
struct ProcessDataWithBuffers
{
    static constexpr uint32_t kMaxMidiOutputPorts = 4;

    float** mOutputs = nullptr;
    float** mInputs = nullptr;
    uint32_t mInputCount = 0;
    uint32_t mOutputCount = 0;
    uint32_t mFrameCount = 0;
    float** mAdditionalOutputs = nullptr;
    uint32_t mAdditionalOutputCount = 0;
    uint32_t mOffline = 0; // 1 while the host renders offline
    float mSampleRate = 44100.0f;
    float mTempo = 120.0f;       // beats per minute
    uint8_t mPlaying = 0;
    float mSongPosition = 0.0f;  // quarter notes
    float** mAdditionalInputs = nullptr;
    uint32_t mAdditionalInputCount = 0;
    uint32_t mMidiOutputPortCount = 0; // at most kMaxMidiOutputPorts
    MidiOutputPort mMidiOutputPorts[kMaxMidiOutputPorts] = {};
    uint32_t mHostValue1 = 0; // passed to the modules unchanged
    float mHostValue2 = 0.0f; // passed to the modules unchanged
    // Written by the engine: its main MIDI output.
    uint32_t mMidiOutputCount = 0;
    MIDIPacket* mMidiOutput = nullptr;
};
static_assert(std::is_standard_layout_v<ProcessDataWithBuffers>);
static_assert(offsetof(ProcessDataWithBuffers, mInputs) == 8);
static_assert(offsetof(ProcessDataWithBuffers, mInputCount) == 16);
static_assert(offsetof(ProcessDataWithBuffers, mFrameCount) == 24);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalOutputs) == 32);
static_assert(offsetof(ProcessDataWithBuffers, mOffline) == 44);
static_assert(offsetof(ProcessDataWithBuffers, mSampleRate) == 48);
static_assert(offsetof(ProcessDataWithBuffers, mPlaying) == 56);
static_assert(offsetof(ProcessDataWithBuffers, mSongPosition) == 60);
static_assert(offsetof(ProcessDataWithBuffers, mAdditionalInputs) == 64);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputPortCount) == 76);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputPorts) == 80);
static_assert(offsetof(ProcessDataWithBuffers, mHostValue1) == 144);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutputCount) == 152);
static_assert(offsetof(ProcessDataWithBuffers, mMidiOutput) == 160);
static_assert(sizeof(ProcessDataWithBuffers) == 168);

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
    virtual bool ProcessV2() { return false; }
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
    virtual bool ProcessV3() { return false; }

protected:
    Info_V3 mInfoV3{};
};

class IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool ProcessV4() { return false; }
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
    virtual void Reserved4() {}
    virtual void Reserved5() {}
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

} // namespace Quorvel::Processor
