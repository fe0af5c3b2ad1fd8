#pragma once

#include "engine/dsp/BlockHarness.h"
#include "engine/dsp/Module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace Quorvel::engine::test {

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

// A 440 Hz sine of amplitude 0.5 on inputs 0 and 1 (the right channel a quarter period later),
// rendered block by block through a module with the member-run sequence; the outputs of
// channel 0 and 1 are appended to the two vectors.
class SineRender
{
public:
    explicit SineRender(unsigned inputs = 2, unsigned outputs = 2) : mHarness(inputs, outputs, kBlock) {}

    static float Sample(std::size_t frame, unsigned channel)
    {
        const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / kRate;
        return static_cast<float>(0.5 * std::sin(phase + (channel == 1 ? std::numbers::pi / 2 : 0.0)));
    }

    // Renders `blocks` blocks; returns how many of them the module processed.
    int Run(dsp::Module& module, int blocks)
    {
        int processed = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < kBlock; ++i)
                {
                    mHarness.In(c)[i] = Sample(mFrame + i, c);
                    mDry[c].push_back(mHarness.In(c)[i]);
                }
            for (unsigned c = 0; c < 2; ++c)
                std::fill(mHarness.Out(c), mHarness.Out(c) + kBlock, kStale);
            processed += dsp::RunModuleBlock(module, mHarness.Context()) ? 1 : 0;
            for (unsigned c = 0; c < 2; ++c)
                mOut[c].insert(mOut[c].end(), mHarness.Out(c), mHarness.Out(c) + kBlock);
            mFrame += kBlock;
        }
        return processed;
    }

    const std::vector<float>& Out(unsigned c) const { return mOut[c]; }
    const std::vector<float>& Dry(unsigned c) const { return mDry[c]; }
    std::size_t Frames() const { return mFrame; }
    dsp::test::BlockHarness& Harness() { return mHarness; }

    // What output buffers hold before each block: a value no module in these tests writes.
    static constexpr float kStale = 7.0f;

private:
    dsp::test::BlockHarness mHarness;
    std::vector<float> mOut[2];
    std::vector<float> mDry[2];
    std::size_t mFrame = 0;
};

// Largest sample-to-sample step in [begin, end).
inline float MaxStep(const std::vector<float>& x, std::size_t begin = 0, std::size_t end = ~std::size_t(0))
{
    end = std::min(end, x.size());
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i)
        largest = std::max(largest, std::fabs(x[i] - x[i - 1]));
    return largest;
}

} // namespace Quorvel::engine::test
