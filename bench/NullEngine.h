#pragma once

// An engine that does nothing but clear its outputs, for the benchmarks that measure what the
// hosting chain around an engine costs: stereo out, version 9, the given sub-block length and
// float parameters "P0", "P1", ... that accept any value and read 0.5.

#include "engine/processor/ProcessorInterface.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Quorvel::bench {

class NullEngineProcessor : public Processor::IProcessor_V9
{
public:
    explicit NullEngineProcessor(std::uint32_t subBlock = 48, std::int32_t parameters = 0)
        : mParameters(parameters)
    {
        mInfo.mVersion = 9;
        mInfo.mLatency = subBlock;
        mInfo.mOutputChannels = 2;
        mInfo.mInputChannels = 0;
        mInfo.mMaxSampleRate = 192000.0f;
    }
    Processor::Info* GetInfo() override { return &mInfo; }
    Processor::Info_V6* GetInfoV6() override { return &mInfo; }
    bool ProcessHostBlock(Processor::ProcessDataWithBuffers*) override { return false; }
    bool Initialize(const float*) override { return true; }
    bool GetParameter(std::uint32_t id, float* value) override
    {
        *value = 0.5f;
        return Has(id);
    }
    bool SetParameter(std::uint32_t id, float) override { return Has(id); }
    bool GetParameterData(std::uint32_t, void*, std::uint32_t*) override { return false; }
    bool IsDataParameter(std::uint32_t, const void*, const std::uint32_t*) override { return false; }
    bool GetParameterName(std::uint32_t id, Processor::ParameterInfo* info) override
    {
        if (!Has(id))
            return false;
        Processor::CopyTextField(info->mName, ("P" + std::to_string(id)).c_str());
        return true;
    }
    bool GetParameterInfo(std::uint32_t index, std::int32_t* id, Processor::ParameterInfo* info) override
    {
        *id = static_cast<std::int32_t>(index);
        return GetParameterName(index, info);
    }
    std::int32_t GetParameterCount() override { return mParameters; }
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
    std::uint32_t GetInternalBlockSize(float) override { return mInfo.mLatency; }
    bool Process(Processor::ProcessDataWithBuffers* data) override
    {
        for (std::uint32_t c = 0; c < data->mOutputCount; ++c)
            std::fill(data->mOutputs[c], data->mOutputs[c] + data->mFrameCount, 0.0f);
        return true;
    }

protected:
    bool Has(std::uint32_t id) const { return id < static_cast<std::uint32_t>(mParameters); }

    std::int32_t mParameters;
    Processor::Info_V6 mInfo;
};

} // namespace Quorvel::bench
