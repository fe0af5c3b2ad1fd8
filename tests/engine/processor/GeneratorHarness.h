#pragma once

#include "engine/dsp/BlockHarness.h"
#include "engine/processor/IGenerator.h"

#include <vector>

namespace Quorvel::dsp::test {

// Runs a generator block by block the way the processor does, with a host transport: the song
// position advances by the block's beats while the transport plays. Collects every output
// sample of every channel.
class GeneratorRun
{
public:
    static constexpr unsigned kBlock = 44;
    static constexpr float kRate = 44100.0f;

    GeneratorRun(IGenerator& generator, unsigned inputs, unsigned outputs)
        : mGenerator(generator), mBlock(inputs, outputs, kBlock), mOutputs(outputs)
    {
        for (unsigned i = 0; i < inputs; ++i)
            mBlock.SetActive(i, false);
    }

    void Init() { mGenerator.Init(kBlock, kRate); }

    // Runs `blocks` blocks; returns the first sample index of this run in the collected output.
    std::size_t Run(unsigned blocks)
    {
        const std::size_t start = mOutputs[0].size();
        ModuleProcessContext& context = mBlock.Context();
        for (unsigned b = 0; b < blocks; ++b)
        {
            context.mTempo = mTempo;
            context.mSongPosition = mPosition;
            context.mTransportPlaying = mPlaying;
            RunModuleBlock(mGenerator, context);
            for (unsigned c = 0; c < mOutputs.size(); ++c)
                mOutputs[c].insert(mOutputs[c].end(), mBlock.Out(c), mBlock.Out(c) + kBlock);
            if (mPlaying)
                mPosition += static_cast<float>(kBlock * mTempo / 60.0 / kRate);
        }
        return start;
    }

    const std::vector<float>& Out(unsigned c) const { return mOutputs[c]; }
    BlockHarness& Block() { return mBlock; }

    float mTempo = 120.0f;
    float mPosition = 0.0f;
    bool mPlaying = false;

private:
    IGenerator& mGenerator;
    BlockHarness mBlock;
    std::vector<std::vector<float>> mOutputs;
};

// Indices where a rising-saw (phase-like) signal wraps: it rises slowly through 0.5 and falls
// through it only at the wrap (a table read may fall over a few frames, between its last entry
// and its first).
inline std::vector<std::size_t> Wraps(const std::vector<float>& signal, std::size_t from = 0)
{
    std::vector<std::size_t> wraps;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < signal.size(); ++i)
        if (signal[i - 1] >= 0.5f && signal[i] < 0.5f)
            wraps.push_back(i);
    return wraps;
}

} // namespace Quorvel::dsp::test
