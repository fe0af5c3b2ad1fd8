#pragma once

// An engine that does nothing but clear its outputs, for the benchmarks that measure what the
// hosting chain around an engine costs: 48-frame sub-blocks, stereo out, version 9, no parameters
// unless a subclass declares them.

#include "engine/processor/ProcessorInterface.h"

#include <algorithm>
#include <cstdint>

namespace Quorvel::bench {

class NullEngineProcessor : public Processor::IProcessor_V9
{
public:
    NullEngineProcessor()
    {
        mInfo.mVersion = 9;
        mInfo.mLatency = 48;
        mInfo.mOutputChannels = 2;
        mInfo.mInputChannels = 0;
        mInfo.mMaxSampleRate = 192000.0f;
    }
    Processor::Info* GetInfo() override { return &mInfo; }
    Processor::Info_V6* GetInfoV6() override { return &mInfo; }
    bool ProcessHostBlock(Processor::ProcessDataWithBuffers*) override { return false; }
    bool Initialize(const float*) override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t, float) override { return false; }
    bool GetParameterData(std::uint32_t, void*, std::uint32_t*) override { return false; }
    bool IsDataParameter(std::uint32_t, const void*, const std::uint32_t*) override { return false; }
    bool GetParameterName(std::uint32_t, Processor::ParameterInfo*) override { return false; }
    bool GetParameterInfo(std::uint32_t, std::int32_t*, Processor::ParameterInfo*) override { return false; }
    std::int32_t GetParameterCount() override { return 0; }
    bool PushMidiEvent(const Processor::MIDIPacket*) override { return true; }
    bool BeginBlock() override { return true; }
    bool GetOutputParameters(Processor::ParameterPacket**, std::uint32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputData(Processor::DataPacket**, std::uint32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputEvents(Processor::MIDIPacket**, std::uint32_t* count) override
    {
        *count = 0;
        return false;
    }
    std::uint32_t GetInternalBlockSize(float) override { return 48; }
    bool Process(Processor::ProcessDataWithBuffers* data) override
    {
        for (std::uint32_t c = 0; c < data->mOutputCount; ++c)
            std::fill(data->mOutputs[c], data->mOutputs[c] + data->mFrameCount, 0.0f);
        return true;
    }

protected:
    Processor::Info_V6 mInfo;
};

} // namespace Quorvel::bench
