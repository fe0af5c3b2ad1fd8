#pragma once

#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleProcessContext.h"
#include "support/FlushDenormals.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Quorvel::VozarOduEngine::test {

inline std::vector<float> Sine(double frequency, double amplitude, std::size_t length, double rate)
{
    std::vector<float> s(length);
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return s;
}

// Feeds a module block by block with inputs 0 and 1 given (input 1 may be left absent, a mono
// feed) and the further inputs present but silent; collects outputs 0 and 1.
class BlockFeeder
{
public:
    BlockFeeder(dsp::Module& module, unsigned inputs, unsigned block, float rate)
        : mModule(module), mInputs(inputs), mBlock(block), mStorage(inputs, std::vector<float>(block + 4, 0.0f)),
          mOut(2, std::vector<float>(block)), mInPtr(inputs), mOutPtr(2)
    {
        for (unsigned c = 0; c < inputs; ++c)
            mInPtr[c] = mStorage[c].data() + 4; // after a cleared activity marker
        for (unsigned c = 0; c < 2; ++c)
            mOutPtr[c] = mOut[c].data();
        mModule.Init(block, rate);
    }

    void SetMono(bool mono) { mInPtr[1] = mono ? nullptr : mStorage[1].data() + 4; }

    // Processes `left`/`right` (same length, a multiple of the block); returns false when a block
    // was refused. Outputs append to `outLeft`/`outRight`.
    bool Run(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
             std::vector<float>& outRight)
    {
        bool all = true;
        for (std::size_t start = 0; start + mBlock <= left.size(); start += mBlock)
        {
            for (unsigned i = 0; i < mBlock; ++i)
            {
                Input(0)[i] = left[start + i];
                Input(1)[i] = right[start + i];
            }
            all = RunBlock() && all;
            outLeft.insert(outLeft.end(), mOut[0].begin(), mOut[0].end());
            outRight.insert(outRight.end(), mOut[1].begin(), mOut[1].end());
        }
        return all;
    }

    // One block from the current input storage (allocation tests fill Input() themselves).
    bool RunBlock()
    {
        Quorvel::test::FlushDenormals flush;
        dsp::ModuleProcessContext context;
        context.mInputs = mInPtr.data();
        context.mInputCount = mInputs;
        context.mOutputs = mOutPtr.data();
        context.mOutputCount = 2;
        context.mFrameCount = mBlock;
        if (!mModule.UpdateParameters(context))
            return false;
        const bool ran = mModule.Process(context);
        mModule.SetFirstBlock(false);
        mModule.SetParamsChanged(false);
        return ran;
    }

    float* Input(unsigned c) { return mStorage[c].data() + 4; }
    const float* Output(unsigned c) const { return mOut[c].data(); }

private:
    dsp::Module& mModule;
    unsigned mInputs;
    unsigned mBlock;
    std::vector<std::vector<float>> mStorage;
    std::vector<std::vector<float>> mOut;
    std::vector<const float*> mInPtr;
    std::vector<float*> mOutPtr;
};

} // namespace Quorvel::VozarOduEngine::test
