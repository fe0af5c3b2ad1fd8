#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/QuorvelProcessor/Rebufferizer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace Quorvel::WrapperLib::test {

// A stand-in engine for the rebufferizer: copies its inputs to its outputs (an identity
// processor), records what each sub-block receives and, when asked, echoes every incoming MIDI
// event on its main MIDI output at the same frame.
struct IdentityEngine
{
    struct Event
    {
        int64_t mFrame; // engine-side frame since the first sub-block
        uint8_t mNote;
    };

    uint32_t mBlockSize = 44;
    bool mRecord = true;
    bool mEcho = false;
    int64_t mSubBlocks = 0;
    std::vector<std::vector<Processor::ParameterPacket>> mParameters; // per sub-block
    std::vector<Event> mEvents;
    std::vector<float> mPositionCorrections; // song position handed with each sub-block
    std::vector<int32_t> mCorrectionFrames;
    std::map<int32_t, float> mCurrent; // the processor's values, read through the callback
    int mReads = 0;

    static bool Read(void* context, int32_t id, float& value)
    {
        auto& self = *static_cast<IdentityEngine*>(context);
        ++self.mReads;
        const auto it = self.mCurrent.find(id);
        if (it == self.mCurrent.end())
            return false;
        value = it->second;
        return true;
    }

    static bool SubBlock(void* owner, Processor::ProcessDataWithBuffers& a)
    {
        auto& self = *static_cast<IdentityEngine*>(owner);
        for (uint32_t c = 0; c < a.mOutputCount; ++c)
        {
            if (c < a.mInputCount)
                std::copy(a.mInputs[c], a.mInputs[c] + a.mFrameCount, a.mOutputs[c]);
            else
                std::fill(a.mOutputs[c], a.mOutputs[c] + a.mFrameCount, 0.0f);
        }
        for (uint32_t c = 0; c < a.mAdditionalOutputCount; ++c)
            std::fill(a.mAdditionalOutputs[c], a.mAdditionalOutputs[c] + a.mFrameCount, static_cast<float>(c + 1));
        if (self.mRecord)
        {
            self.mParameters.emplace_back(a.mParameterInputs, a.mParameterInputs + a.mParameterInputCount);
            for (uint32_t i = 0; i < a.mMidiInputCount; ++i)
                self.mEvents.push_back(
                    {self.mSubBlocks * self.mBlockSize + a.mMidiInputs[i].mSampleOffset, a.mMidiInputs[i].mData[1]});
            self.mPositionCorrections.push_back(a.mPositionCorrectionSongPosition);
            self.mCorrectionFrames.push_back(a.mPositionCorrectionFrame);
        }
        if (self.mEcho)
        {
            for (uint32_t i = 0; i < a.mMidiInputCount && a.mMidiOutputCount < 1024; ++i)
                a.mMidiOutput[a.mMidiOutputCount++] = a.mMidiInputs[i];
        }
        ++self.mSubBlocks;
        return true;
    }
};

// A host side: two channels in and out of kMaxFrames each, fed to the rebufferizer block by block.
struct HostBlocks
{
    static constexpr uint32_t kMaxFrames = 4096;

    Processor::ProcessDataWithBuffers mHost;
    std::vector<float> mIn[2];
    std::vector<float> mOut[2];
    float* mInPointers[2];
    float* mOutPointers[2];

    HostBlocks()
    {
        for (int c = 0; c < 2; ++c)
        {
            mIn[c].assign(kMaxFrames, 0.0f);
            mOut[c].assign(kMaxFrames, 0.0f);
            mInPointers[c] = mIn[c].data();
            mOutPointers[c] = mOut[c].data();
        }
        mHost.mInputs = mInPointers;
        mHost.mOutputs = mOutPointers;
        mHost.mInputCount = 2;
        mHost.mOutputCount = 2;
    }

    // Starts a block of `frames`: no events, no parameter changes, outputs poisoned.
    void Begin(uint32_t frames)
    {
        mHost.mFrameCount = frames;
        mHost.mMidiInputCount = 0;
        mHost.mParameterInputCount = 0;
        mHost.mMidiOutputCount = 0;
        mHost.mParameterOutputCount = 0;
        for (auto& out : mOut)
            std::fill(out.begin(), out.end(), -99.0f);
    }
    void AddEvent(int32_t offset, uint8_t note)
    {
        Processor::MIDIPacket& e = mHost.mMidiInputs[mHost.mMidiInputCount++];
        e = Processor::MIDIPacket{};
        e.mData[0] = 0x90;
        e.mData[1] = note;
        e.mData[2] = 100;
        e.mSampleOffset = offset;
    }
    void AddPoint(int32_t id, int32_t offset, float value)
    {
        mHost.mParameterInputs[mHost.mParameterInputCount++] = Processor::ParameterPacket{id, offset, value};
    }
    bool Run(Rebufferizer& r, IdentityEngine& engine)
    {
        return r.Process(mHost, &engine, &IdentityEngine::Read, &engine, &IdentityEngine::SubBlock);
    }
};

inline Processor::Info_V6 MakeInfo(uint32_t blockSize, uint32_t version = 9, uint32_t inputs = 2,
                                   uint32_t feedback = 0)
{
    Processor::Info_V6 info;
    info.mParameterNumber = 16;
    info.mOutputChannels = 2;
    info.mInputChannels = inputs;
    info.mAdditionalOutputChannels = feedback;
    info.mLatency = blockSize;
    info.mVersion = version;
    return info;
}

} // namespace Quorvel::WrapperLib::test
