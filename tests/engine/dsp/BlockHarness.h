#pragma once

#include "engine/dsp/Module.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

namespace Quorvel::dsp::test {

// Channel buffers laid out as the engine's owners lay them out: 16-byte aligned, each input
// preceded by its activity marker. All memory is allocated up front, so a processing loop
// through the harness allocates nothing.
class BlockHarness
{
public:
    static constexpr unsigned kMaxFrames = 256;

    BlockHarness(unsigned inputs, unsigned outputs, unsigned frames, unsigned sideChains = 0,
                 unsigned additionalOutputs = 0)
        : mInputs(inputs), mOutputs(outputs), mSideChains(sideChains), mAdditional(additionalOutputs)
    {
        for (unsigned i = 0; i < inputs; ++i)
            mInputPointers.push_back(mInputs[i].Samples());
        for (unsigned i = 0; i < outputs; ++i)
            mOutputPointers.push_back(mOutputs[i].Samples());
        for (unsigned i = 0; i < sideChains; ++i)
            mSideChainPointers.push_back(mSideChains[i].Samples());
        for (unsigned i = 0; i < additionalOutputs; ++i)
            mAdditionalPointers.push_back(mAdditional[i].Samples());
        mContext.mInputs = mInputPointers.data();
        mContext.mOutputs = mOutputPointers.data();
        mContext.mSideChainInputs = sideChains ? mSideChainPointers.data() : nullptr;
        mContext.mAdditionalOutputs = additionalOutputs ? mAdditionalPointers.data() : nullptr;
        mContext.mInputCount = inputs;
        mContext.mOutputCount = outputs;
        mContext.mSideChainInputCount = sideChains;
        mContext.mAdditionalOutputCount = additionalOutputs;
        mContext.mFrameCount = frames;
        // Audio inputs are connected; tests switch modulation inputs on explicitly.
        for (unsigned i = 0; i < inputs; ++i)
            SetActive(i, i < 2);
    }

    float* In(unsigned i) { return mInputs[i].Samples(); }
    float* Out(unsigned i) { return mOutputs[i].Samples(); }
    float* SideChain(unsigned i) { return mSideChains[i].Samples(); }
    float* Additional(unsigned i) { return mAdditional[i].Samples(); }
    void SetActive(unsigned i, bool active) { mInputs[i].Marker() = active ? 1.0f : 0.0f; }
    void Detach(unsigned i) { mInputPointers[i] = nullptr; }
    void Fill(unsigned input, float value) { std::fill(In(input), In(input) + kMaxFrames, value); }
    unsigned Frames() const { return mContext.mFrameCount; }
    ModuleProcessContext& Context() { return mContext; }

private:
    struct Channel
    {
        alignas(16) float mData[4 + kMaxFrames] = {};
        float* Samples() { return mData + 4; }
        float& Marker() { return mData[3]; }
    };

    std::vector<Channel> mInputs;
    std::vector<Channel> mOutputs;
    std::vector<Channel> mSideChains;
    std::vector<Channel> mAdditional;
    std::vector<const float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<const float*> mSideChainPointers;
    std::vector<float*> mAdditionalPointers;
    ModuleProcessContext mContext;
};

// Magnitude in dB of a response at `frequency`, by a direct DFT.
inline double MagnitudeDb(const std::vector<float>& response, double frequency, double sampleRate)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t n = 0; n < response.size(); ++n)
        sum += static_cast<double>(response[n]) * std::polar(1.0, w * static_cast<double>(n));
    return 20.0 * std::log10(std::max(std::abs(sum), 1e-30));
}

} // namespace Quorvel::dsp::test
