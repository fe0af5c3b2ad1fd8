#pragma once

#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleProcessContext.h"

#include <cstdint>
#include <vector>

namespace Quorvel::test {

// Drives any engine module the way the engine's owner does: Init with a block size and a rate,
// then per block UpdateParameters and Process (RunModuleBlock), with denormals flushed to zero
// during every call. Buffers follow the context's layout rules: 16-byte aligned channels, frame
// counts that are multiples of 4, one activity marker float in front of every input channel.
//
//     ModuleRunner runner(module, 2, 2, 64, 48000.0f);
//     auto out = runner.Run({signal, signal});     // whole signals, cut into blocks
class ModuleRunner
{
public:
    using Signal = std::vector<float>;

    ModuleRunner(dsp::Module& module, unsigned inputCount, unsigned outputCount, unsigned blockSize,
                 float sampleRate);

    // Init again (rate or block size change resets the module as the owner would).
    void Init();

    // Marks an input channel as carrying a signal (default: all inputs active).
    void SetInputActive(unsigned channel, bool active) { mActive.at(channel) = active; }
    void SetSideChainCount(unsigned count);
    void SetAdditionalOutputCount(unsigned count);
    // The context handed to every block (tempo, transport...). Channel fields are overwritten.
    dsp::ModuleProcessContext& Context() { return mContext; }

    // Processes whole signals (every input the same length; missing inputs read as silence,
    // lengths are padded to a block multiple) and returns the output signals, cut to the input
    // length. `sideChain` feeds the side-chain inputs. Blocks the module skipped are silent.
    std::vector<Signal> Run(const std::vector<Signal>& inputs, const std::vector<Signal>& sideChain = {});
    // One block of at most blockSize frames (a multiple of 4) from the prepared buffers; for
    // allocation tests: fill with Input(), call, read Output(). Returns whether Process ran.
    bool RunBlock(unsigned frames);
    float* Input(unsigned channel) { return mInputs[channel]; }
    float* SideChain(unsigned channel) { return mSideChains[channel]; }
    const float* Output(unsigned channel) const { return mOutputs[channel]; }
    const float* AdditionalOutput(unsigned channel) const { return mAdditional[channel]; }

    unsigned BlockSize() const { return mBlockSize; }
    float SampleRate() const { return mSampleRate; }
    unsigned BlocksSkipped() const { return mSkipped; }

private:
    float* Channel(std::vector<float>& storage, unsigned index, bool withMarker);
    void Layout();

    dsp::Module& mModule;
    unsigned mInputCount;
    unsigned mOutputCount;
    unsigned mSideChainCount = 0;
    unsigned mAdditionalCount = 0;
    unsigned mBlockSize;
    float mSampleRate;
    unsigned mSkipped = 0;
    std::vector<bool> mActive;
    // One storage per role; channels are carved out at 16-byte aligned offsets.
    std::vector<float> mInputStorage, mSideStorage, mOutputStorage, mAdditionalStorage;
    std::vector<float*> mInputs, mSideChains, mOutputs, mAdditional;
    std::vector<const float*> mConstInputs, mConstSideChains;
    dsp::ModuleProcessContext mContext;
};

// Generated test signals (single precision samples computed in double).
namespace Signals {
std::vector<float> Silence(std::size_t length);
std::vector<float> Impulse(std::size_t length, std::size_t position = 0, float amplitude = 1.0f);
std::vector<float> Constant(std::size_t length, float value);
std::vector<float> Sine(std::size_t length, double frequency, double sampleRate, double amplitude = 1.0,
                        double phase = 0.0);
// Exponential sweep from f0 to f1 over the whole length.
std::vector<float> Sweep(std::size_t length, double f0, double f1, double sampleRate, double amplitude = 1.0);
// Uniform white noise in [-amplitude, amplitude], reproducible from the seed.
std::vector<float> Noise(std::size_t length, uint32_t seed, double amplitude = 1.0);
} // namespace Signals

} // namespace Quorvel::test
