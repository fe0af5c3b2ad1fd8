#pragma once

#include "engine/vozarodu/ConvoReverbVariant.h"

#include <memory>
#include <vector>

namespace Quorvel::test {

// Drives the rack's reverb slot block by block with the channel layout the rack gives it (five
// inputs: the audio pair and three unconnected modulation inputs).
class ReverbSlotDriver
{
public:
    ReverbSlotDriver(VozarOduEngine::ConvoReverbVariant& slot, unsigned blockSize, float rate, bool offline = true);

    // One block from the prepared input buffers into the output buffers.
    void RunBlock();
    // Runs silent blocks until the selected wrapper's reverb plays a settled engine (its build
    // and swap done); false after `seconds` of waiting.
    bool WaitForEngine(unsigned type, double seconds = 20.0);
    // The slot's response to a unit click on both inputs, `frames` long.
    std::vector<std::vector<float>> RenderClick(std::size_t frames);

    float* In(unsigned c) { return mIn[c].data(); }
    float* Out(unsigned c) { return mOut[c].data(); }
    unsigned BlockSize() const { return mBlock; }

private:
    VozarOduEngine::ConvoReverbVariant& mSlot;
    unsigned mBlock;
    std::vector<float> mIn[2], mOut[2];
    const float* mInputs[5] = {};
    float* mOutputs[2] = {};
    dsp::ModuleProcessContext mContext;
};

// Energy decay of a response, from Schroeder's backward integration: the slope (dB per second,
// positive for a decay) of the decay curve between `topDb` and `bottomDb` below its value at
// `startFrame`, by least squares.
double SchroederDecayRate(const std::vector<float>& left, const std::vector<float>& right, std::size_t startFrame,
                          double rate, double topDb = -5.0, double bottomDb = -35.0);

} // namespace Quorvel::test
