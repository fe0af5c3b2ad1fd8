#pragma once

// A configurable engine for the handler tests, built as its own shared library (like the real
// engine) and as plain code in the test program. The library exports GetProcessorFactory,
// optionally GetPreProcessorFactory, and GetFakeEngineConfig: the test writes the configuration
// through it before loading, and reads what a processor recorded through the handler's
// processor pointer (the class below is the same in both builds).

#include "engine/processor/ProcessorInterface.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <xmmintrin.h>

namespace Quorvel::test {

struct FakeEngineConfig
{
    std::uint32_t mVersion = 9;
    std::uint32_t mParameterCount = 4;
    std::uint32_t mPreParameterCount = 0; // > 0: the library also offers a pre-processor
    bool mNullProcessorFactory = false;
    bool mRefuseHost = false;
    std::int32_t mFailInfoAtIndex = -1;
    // Parameter names are "P<index>" unless listed here (index → name).
    std::map<std::uint32_t, std::string> mNames;
    // Parameter ids are the index unless listed here (index → id).
    std::map<std::uint32_t, std::int32_t> mIds;
    // Discrete value counts (index → count).
    std::map<std::uint32_t, std::int32_t> mDiscrete;
    std::uint32_t mInternalBlockSize = 44;
    std::uint32_t mOutputs = 2;
    std::uint32_t mInputs = 0;
    std::uint32_t mFeedback = 0;
    std::uint32_t mAux = 0;
    std::uint8_t mOutgoingMidiFlag = 0;
    std::uint32_t mMidiPorts = 0;
    float mMinRate = 22050.0f;
    float mMaxRate = 96000.0f;
    bool mThrowOnTerminate = false;
    bool mRefuseTerminate = false;
    // Outgoing values the processor reports after each sub-block (ids from 0).
    std::uint32_t mOutgoingParameters = 0;
    std::uint32_t mOutgoingMidiEvents = 0;
    bool mRecordCalls = true; // off where allocations are counted
    bool mThrowInProcess = false;
    // Data messages the processor reports after each sub-block (id 5, "ok").
    bool mOutputData = false;
    int mFactoriesAlive = 0;  // counted by the library
    int mDestroyedOnAudioLoop = 0; // processors deleted on a thread named "AudioLoop"
};

// One engine instance. Outputs a constant per sub-block whose value is the count of sub-blocks
// run so far (1, 2, 3 ...) plus every note-on velocity received, and records what it was told.
class FakeProcessor final : public Processor::IProcessor_V9
{
public:
    explicit FakeProcessor(const FakeEngineConfig& config, bool pre)
        : mConfig(config), mCount(pre ? config.mPreParameterCount : config.mParameterCount)
    {
        mInfo.mVersion = config.mVersion;
        mInfo.mLatency = config.mInternalBlockSize;
        mInfo.mOutputChannels = config.mOutputs;
        mInfo.mInputChannels = config.mInputs;
        mInfo.mAdditionalOutputChannels = config.mFeedback;
        mInfo.mAdditionalInputChannels = config.mAux;
        mInfo.mOptionFlag = config.mOutgoingMidiFlag;
        mInfo.mMidiOutputPorts = config.mMidiPorts;
        mInfo.mMinSampleRate = config.mMinRate;
        mInfo.mMaxSampleRate = config.mMaxRate;
        CopyInto(mInfoV3);
        CopyInto(mInfoV4);
        CopyInto(mInfoV5);
        mInfoV4.mAdditionalInputChannels = config.mAux;
        mInfoV5.mAdditionalInputChannels = config.mAux;
        mInfoV5.mOptionFlag = config.mOutgoingMidiFlag;
        mValues.assign(mCount, 0.5f);
        mOutParameters.resize(config.mOutgoingParameters);
        mOutMidi.resize(config.mOutgoingMidiEvents);
    }

    ~FakeProcessor() override
    {
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        if (std::strcmp(thread, "AudioLoop") == 0)
            ++const_cast<FakeEngineConfig&>(mConfig).mDestroyedOnAudioLoop;
    }

    Processor::Info* GetInfo() override
    {
        switch (mConfig.mVersion)
        {
        case 4:
            return &mInfoV4;
        case 5:
            return &mInfoV5;
        case 6:
        case 7:
        case 8:
        case 9:
            return &mInfo;
        default:
            return &mInfoV3;
        }
    }
    Processor::Info_V6* GetInfoV6() override { return &mInfo; }

    bool ProcessHostBlock(Processor::ProcessDataWithBuffers* data) override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("ProcessV1");
        Fill(*data, 7.0f);
        return true;
    }
    bool Initialize(const float* sampleRate) override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("Initialize " + std::to_string(static_cast<int>(*sampleRate)));
        return true;
    }
    bool SetHost(Processor::IProcessorHandler* handler) override
    {
        mHandler = handler;
        mInfo.mParameterNumber = mCount;
        mInfoV3.mParameterNumber = mCount;
        mInfoV4.mParameterNumber = mCount;
        mInfoV5.mParameterNumber = mCount;
        return !mConfig.mRefuseHost;
    }
    bool Terminate() override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("Terminate");
        if (mConfig.mThrowOnTerminate)
            throw std::runtime_error("engine refuses to stop");
        return !mConfig.mRefuseTerminate;
    }
    bool GetParameter(std::uint32_t id, float* value) override
    {
        if (id >= mCount)
            return false;
        *value = mValues[id];
        return true;
    }
    bool SetParameter(std::uint32_t id, float value) override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("Set " + std::to_string(id) + "=" + Text(value));
        if (id < mCount)
            mValues[id] = value;
        return id < mCount;
    }
    bool GetParameterData(std::uint32_t id, void* buffer, std::uint32_t* size) override
    {
        (void)buffer;
        if (mConfig.mRecordCalls)
            mCalls.push_back("GetData " + std::to_string(id));
        *size = 0;
        return id < mCount;
    }
    bool IsDataParameter(std::uint32_t id, const void* data, const std::uint32_t* size) override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("SetData " + std::to_string(id) + " " +
                         std::string(static_cast<const char*>(data), data != nullptr ? *size : 0));
        return id < mCount;
    }
    bool GetParameterName(std::uint32_t, Processor::ParameterInfo*) override { return false; }
    bool GetParameterInfo(std::uint32_t index, std::int32_t* id, Processor::ParameterInfo* info) override
    {
        if (index >= mCount || static_cast<std::int32_t>(index) == mConfig.mFailInfoAtIndex)
            return false;
        const auto name = mConfig.mNames.find(index);
        Processor::CopyTextField(info->mName,
                                 name != mConfig.mNames.end() ? name->second.c_str() : ("P" + std::to_string(index)).c_str());
        const auto explicitId = mConfig.mIds.find(index);
        *id = explicitId != mConfig.mIds.end() ? explicitId->second : static_cast<std::int32_t>(index);
        const auto discrete = mConfig.mDiscrete.find(index);
        if (discrete != mConfig.mDiscrete.end())
            info->mDiscreteValueCount = discrete->second;
        return true;
    }
    std::int32_t GetVersion() override { return static_cast<std::int32_t>(mConfig.mVersion); }
    std::int32_t GetParameterCount() override { return static_cast<std::int32_t>(mCount); }
    bool ProcessV2(Processor::ProcessDataWithBuffers* data) override { return SubBlock(*data, "ProcessV2"); }
    bool ProcessV3(Processor::ProcessDataWithBuffers* data) override { return SubBlock(*data, "ProcessV3"); }
    bool ProcessV4(Processor::ProcessDataWithBuffers* data) override { return SubBlock(*data, "ProcessV4"); }
    bool ProcessV6(Processor::ProcessDataWithBuffers* data) override { return SubBlock(*data, "ProcessV6"); }
    bool Process(Processor::ProcessDataWithBuffers* data) override { return SubBlock(*data, "Process"); }
    bool PushMidiEvent(const Processor::MIDIPacket* event) override
    {
        if ((event->mData[0] & 0xF0) == 0x90)
            mVelocitySum += event->mData[2];
        if (mConfig.mRecordCalls)
            mCalls.push_back("Midi " + std::to_string(event->mData[1]));
        return true;
    }
    bool BeginBlock() override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("BeginBlock");
        mFlushToZeroSeen = (_mm_getcsr() & 0x8040u) == 0x8040u;
        return true;
    }
    bool BeginEvents() override
    {
        if (mConfig.mRecordCalls)
            mCalls.push_back("BeginEvents");
        return true;
    }
    bool GetOutputParameters(Processor::ParameterPacket** list, std::uint32_t* count) override
    {
        if (mOutParameters.empty())
            return false;
        for (std::size_t i = 0; i < mOutParameters.size(); ++i)
            mOutParameters[i] = {static_cast<std::int32_t>(i % mCount), 3, 0.25f};
        *list = mOutParameters.data();
        *count = static_cast<std::uint32_t>(mOutParameters.size());
        return true;
    }
    bool GetOutputData(Processor::DataPacket** list, std::uint32_t* count) override
    {
        if (!mHasOutputData && !mConfig.mOutputData)
            return false;
        mOutData.mId = mConfig.mOutputData ? 5 : 1;
        mOutData.mSize = 2;
        mOutData.mData = "ok";
        *list = &mOutData;
        *count = 1;
        return true;
    }
    bool GetOutputEvents(Processor::MIDIPacket** list, std::uint32_t* count) override
    {
        if (mOutMidi.empty())
            return false;
        for (std::size_t i = 0; i < mOutMidi.size(); ++i)
        {
            mOutMidi[i].mData[0] = 0x90;
            mOutMidi[i].mData[1] = static_cast<std::uint8_t>(i % 128);
            mOutMidi[i].mSampleOffset = 5;
        }
        *list = mOutMidi.data();
        *count = static_cast<std::uint32_t>(mOutMidi.size());
        return true;
    }
    std::uint32_t GetInternalBlockSize(float sampleRate) override
    {
        (void)sampleRate;
        return mConfig.mInternalBlockSize;
    }
    std::uint32_t GetLatency() override { return mInfo.mLatency; }
    bool GetLoadingState() override { return mLoading; }

    // What the tests read and steer.
    std::vector<std::string> mCalls;
    std::vector<float> mValues;
    Processor::IProcessorHandler* mHandler = nullptr;
    bool mLoading = false;
    bool mHasOutputData = false;
    bool mFlushToZeroSeen = false;
    int mSubBlocks = 0;
    int mVelocitySum = 0;
    std::uint32_t mLastFrames = 0;
    char mThreadName[16] = {}; // the thread of the last sub-block
    bool mThrow = false;       // this instance throws from its process call
    std::atomic<int> mPauseOnceMs{0}; // the next sub-block takes this long
    float mLastInput = 0.0f;   // first sample of input channel 0 in the last sub-block
    std::uint32_t mLastInputCount = 0;
    Processor::Info_V3& InfoV3() { return mInfoV3; }
    Processor::Info_V4& InfoV4() { return mInfoV4; }
    Processor::Info_V5& InfoV5() { return mInfoV5; }

private:
    template <class Record>
    void CopyInto(Record& record)
    {
        record.mOutputChannels = mInfo.mOutputChannels;
        record.mInputChannels = mInfo.mInputChannels;
        record.mAdditionalOutputChannels = mInfo.mAdditionalOutputChannels;
        record.mLatency = mInfo.mLatency;
        record.mVersion = mInfo.mVersion;
    }
    static std::string Text(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    void Fill(Processor::ProcessDataWithBuffers& data, float value)
    {
        for (std::uint32_t c = 0; c < data.mOutputCount; ++c)
            for (std::uint32_t i = 0; i < data.mFrameCount; ++i)
                data.mOutputs[c][i] = value;
    }
    bool SubBlock(Processor::ProcessDataWithBuffers& data, const char* call)
    {
        if (mConfig.mThrowInProcess || mThrow)
            throw std::runtime_error("engine failure");
        if (const int pause = mPauseOnceMs.exchange(0); pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        std::memcpy(mThreadName, thread, sizeof(thread));
        if (mConfig.mRecordCalls)
            mCalls.push_back(call);
        ++mSubBlocks;
        mLastFrames = data.mFrameCount;
        mLastInputCount = data.mInputCount;
        mLastInput = data.mInputCount > 0 && data.mInputs != nullptr && data.mInputs[0] != nullptr ? data.mInputs[0][0]
                                                                                                    : 0.0f;
        Fill(data, static_cast<float>(mSubBlocks + mVelocitySum));
        return true;
    }

    const FakeEngineConfig& mConfig;
    std::uint32_t mCount;
    Processor::Info_V6 mInfo;
    std::vector<Processor::ParameterPacket> mOutParameters;
    std::vector<Processor::MIDIPacket> mOutMidi;
    Processor::DataPacket mOutData;
};

class FakeFactory final : public Processor::IProcessorFactory
{
public:
    FakeFactory(FakeEngineConfig& config, bool pre)
        : IProcessorFactory("2.3.4", "Quorvel", pre ? "Fake Pre" : "Fake Engine"), mConfig(config), mPre(pre)
    {
        ++mConfig.mFactoriesAlive;
    }
    ~FakeFactory() override { --mConfig.mFactoriesAlive; }
    std::int32_t GetInterfaceVersion() override { return 9; }
    Processor::IProcessor* CreateProcessor() override { return new FakeProcessor(mConfig, mPre); }

private:
    FakeEngineConfig& mConfig;
    bool mPre;
};

} // namespace Quorvel::test
