#include "support/ModuleRunner.h"

#include "support/FlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace Quorvel::test {

namespace {
constexpr unsigned kAlignFloats = 4; // 16 bytes

unsigned RoundUp4(unsigned n)
{
    return (n + 3u) & ~3u;
}
} // namespace

ModuleRunner::ModuleRunner(dsp::Module& module, unsigned inputCount, unsigned outputCount, unsigned blockSize,
                           float sampleRate)
    : mModule(module), mInputCount(inputCount), mOutputCount(outputCount), mBlockSize(RoundUp4(blockSize)),
      mSampleRate(sampleRate), mActive(inputCount, true)
{
    if (blockSize == 0)
        throw std::invalid_argument("block size 0");
    Layout();
    Init();
}

void ModuleRunner::Init()
{
    FlushDenormals ftz;
    mModule.Init(mBlockSize, mSampleRate);
}

void ModuleRunner::SetSideChainCount(unsigned count)
{
    mSideChainCount = count;
    Layout();
}

void ModuleRunner::SetAdditionalOutputCount(unsigned count)
{
    mAdditionalCount = count;
    Layout();
}

void ModuleRunner::Layout()
{
    // Each channel: one marker slot padded to 4 floats, then the block; an extra 4 floats of
    // slack so that a misaligned vector base can be corrected.
    const std::size_t stride = mBlockSize + kAlignFloats;
    auto carve = [&](std::vector<float>& storage, std::vector<float*>& channels, unsigned count) {
        storage.assign(stride * std::max(count, 1u) + 2 * kAlignFloats, 0.0f);
        channels.assign(count, nullptr);
        auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::size_t skew = (16 - base % 16) % 16 / sizeof(float);
        for (unsigned c = 0; c < count; ++c)
            channels[c] = storage.data() + skew + c * stride + kAlignFloats;
    };
    carve(mInputStorage, mInputs, mInputCount);
    carve(mSideStorage, mSideChains, mSideChainCount);
    carve(mOutputStorage, mOutputs, mOutputCount);
    carve(mAdditionalStorage, mAdditional, mAdditionalCount);
    mConstInputs.assign(mInputs.begin(), mInputs.end());
    mConstSideChains.assign(mSideChains.begin(), mSideChains.end());
}

bool ModuleRunner::RunBlock(unsigned frames)
{
    for (unsigned c = 0; c < mInputCount; ++c)
        mInputs[c][-1] = mActive[c] ? 1.0f : 0.0f;
    for (unsigned c = 0; c < mSideChainCount; ++c)
        mSideChains[c][-1] = 1.0f;
    mContext.mInputs = mConstInputs.empty() ? nullptr : mConstInputs.data();
    mContext.mInputCount = mInputCount;
    mContext.mSideChainInputs = mConstSideChains.empty() ? nullptr : mConstSideChains.data();
    mContext.mSideChainInputCount = mSideChainCount;
    mContext.mOutputs = mOutputs.empty() ? nullptr : mOutputs.data();
    mContext.mOutputCount = mOutputCount;
    mContext.mAdditionalOutputs = mAdditional.empty() ? nullptr : mAdditional.data();
    mContext.mAdditionalOutputCount = mAdditionalCount;
    mContext.mFrameCount = frames;
    FlushDenormals ftz;
    return dsp::RunModuleBlock(mModule, mContext);
}

std::vector<ModuleRunner::Signal> ModuleRunner::Run(const std::vector<Signal>& inputs,
                                                    const std::vector<Signal>& sideChain)
{
    std::size_t length = 0;
    for (const auto& s : inputs)
        length = std::max(length, s.size());
    for (const auto& s : sideChain)
        length = std::max(length, s.size());
    std::vector<Signal> outputs(mOutputCount, Signal(length, 0.0f));
    for (std::size_t start = 0; start < length; start += mBlockSize)
    {
        const auto valid = static_cast<unsigned>(std::min<std::size_t>(mBlockSize, length - start));
        const unsigned frames = RoundUp4(valid);
        auto fill = [&](const std::vector<Signal>& source, std::vector<float*>& channels, unsigned count) {
            for (unsigned c = 0; c < count; ++c)
            {
                float* dst = channels[c];
                std::fill(dst, dst + mBlockSize, 0.0f);
                if (c < source.size())
                    for (unsigned i = 0; i < valid && start + i < source[c].size(); ++i)
                        dst[i] = source[c][start + i];
            }
        };
        fill(inputs, mInputs, mInputCount);
        fill(sideChain, mSideChains, mSideChainCount);
        for (auto* o : mOutputs)
            std::fill(o, o + mBlockSize, 0.0f);
        if (!RunBlock(frames))
            ++mSkipped;
        for (unsigned c = 0; c < mOutputCount; ++c)
            std::copy(mOutputs[c], mOutputs[c] + valid, outputs[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
    return outputs;
}

namespace Signals {
std::vector<float> Silence(std::size_t length)
{
    return std::vector<float>(length, 0.0f);
}

std::vector<float> Impulse(std::size_t length, std::size_t position, float amplitude)
{
    std::vector<float> s(length, 0.0f);
    if (position < length)
        s[position] = amplitude;
    return s;
}

std::vector<float> Constant(std::size_t length, float value)
{
    return std::vector<float>(length, value);
}

std::vector<float> Sine(std::size_t length, double frequency, double sampleRate, double amplitude, double phase)
{
    std::vector<float> s(length);
    const double w = 2.0 * M_PI * frequency / sampleRate;
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(i) + phase));
    return s;
}

std::vector<float> Sweep(std::size_t length, double f0, double f1, double sampleRate, double amplitude)
{
    std::vector<float> s(length);
    const double duration = static_cast<double>(length) / sampleRate;
    const double k = std::log(f1 / f0);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double phase = 2.0 * M_PI * f0 * duration / k * (std::exp(t / duration * k) - 1.0);
        s[i] = static_cast<float>(amplitude * std::sin(phase));
    }
    return s;
}

std::vector<float> Noise(std::size_t length, uint32_t seed, double amplitude)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<float> s(length);
    for (auto& x : s)
        x = static_cast<float>(dist(engine));
    return s;
}
} // namespace Signals

} // namespace Quorvel::test
