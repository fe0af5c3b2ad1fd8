#pragma once

// Instruments and a host for the processor tests: they drive a processor the way the plug-in's
// engine hosting does (internal blocks, events before Process, denormals flushed).

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/processor/DsplibProcessor.h"
#include "engine/processor/ProcessorInterface.h"
#include "engine/processor/SynthProcessor.h"
#include "tests/engine/processor/instrument/TestInstrument.h"

#include "support/FlushDenormals.h"

#include <string>
#include <vector>

namespace Quorvel::test {

// Writes a programmable signal to both outputs and records the hooks it receives.
class ProbeInstrument : public Processor::SynthProcessor<64, 10, true, SineVoice>
{
public:
    using Base = Processor::SynthProcessor<64, 10, true, SineVoice>;

    ProbeInstrument() : Base("Sine") {}

    void AllocateBuffers(unsigned maxBlockSize, float sampleRate) override
    {
        (void)maxBlockSize;
        (void)sampleRate;
    }
    void OnReset(bool hard) override { (hard ? mHardResets : mSoftResets)++; }
    bool ApplyParameters(const dsp::ModuleProcessContext& context) override
    {
        (void)context;
        return true;
    }
    bool ProcessBlock(const dsp::ModuleProcessContext& context) override
    {
        for (unsigned c = 0; c < context.mOutputCount; ++c)
            for (unsigned i = 0; i < context.mFrameCount; ++i)
                context.mOutputs[c][i] = mLastSample >= 0.0f && i + 1 == context.mFrameCount ? mLastSample : mValue;
        mLastSample = -1.0f;
        return true;
    }
    void OnPanic() override { ++mPanics; }
    void OnPresetLoading(bool loading) override { mPresetLoadingCalls.push_back(loading); }

    float mValue = 1.0f;       // every frame
    float mLastSample = -1.0f; // the first frame of the next block, when not negative
    int mHardResets = 0;
    int mSoftResets = 0;
    int mPanics = 0;
    std::vector<bool> mPresetLoadingCalls;
};

// A module name too long for the caller's 256-character name field.
class LongNameInstrument : public Processor::SynthProcessor<64, 10, true, SineVoice>
{
public:
    LongNameInstrument() : SynthProcessor(std::string(300, 'n')) {}
    void AllocateBuffers(unsigned, float) override {}
    void OnReset(bool) override {}
    bool ApplyParameters(const dsp::ModuleProcessContext&) override { return true; }
    bool ProcessBlock(const dsp::ModuleProcessContext&) override { return true; }
};

// Owns the output buffers and process data and runs internal blocks.
class BlockHost
{
public:
    explicit BlockHost(Processor::IProcessor_V9& processor, unsigned maxFrames = 192)
        : mProcessor(processor), mStorage(2 * (maxFrames + 4), 0.0f)
    {
        mChannels[0] = mStorage.data();
        mChannels[1] = mStorage.data() + maxFrames + 4;
        mData.mOutputs = mChannels;
        mData.mOutputCount = 2;
        mData.mTempo = 120.0f;
    }

    // One internal block of `frames`, with MIDI messages (status, data 1, data 2) pushed first.
    // Appends both outputs to Left() and Right().
    bool Block(unsigned frames, std::initializer_list<std::array<uint8_t, 3>> events = {})
    {
        FlushDenormals flush;
        mProcessor.BeginBlock();
        mProcessor.BeginEvents();
        for (const auto& e : events)
        {
            Processor::MIDIPacket packet;
            packet.mData[0] = e[0];
            packet.mData[1] = e[1];
            packet.mData[2] = e[2];
            mProcessor.PushMidiEvent(&packet);
        }
        mData.mFrameCount = frames;
        const bool result = mProcessor.Process(&mData);
        mLeft.insert(mLeft.end(), mChannels[0], mChannels[0] + frames);
        mRight.insert(mRight.end(), mChannels[1], mChannels[1] + frames);
        mData.mSongPosition += static_cast<float>(frames * mData.mTempo / 60.0 / mSampleRate);
        return result;
    }
    void Blocks(unsigned count, unsigned frames)
    {
        for (unsigned b = 0; b < count; ++b)
            Block(frames);
    }

    void SetSampleRate(float rate) { mSampleRate = rate; }
    Processor::ProcessDataWithBuffers& Data() { return mData; }
    std::vector<float>& Left() { return mLeft; }
    std::vector<float>& Right() { return mRight; }
    const float* Channel(unsigned c) const { return mChannels[c]; }
    void Clear()
    {
        mLeft.clear();
        mRight.clear();
    }

private:
    Processor::IProcessor_V9& mProcessor;
    dsp::AlignedFloatVector mStorage;
    float* mChannels[2] = {};
    Processor::ProcessDataWithBuffers mData;
    float mSampleRate = 44100.0f;
    std::vector<float> mLeft, mRight;
};

// Records what the processor logs to its host.
class RecordingHandler : public Processor::IProcessorHandler
{
public:
    void Log(const char* text, int32_t kind) override { mLines.emplace_back(std::to_string(kind) + ":" + text); }
    void DumpData(const void*, uint64_t) override {}
    std::vector<std::string> mLines;
};

} // namespace Quorvel::test
