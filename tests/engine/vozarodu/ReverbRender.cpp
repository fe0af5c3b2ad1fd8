#include "ReverbRender.h"

#include "support/FlushDenormals.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Quorvel::test {

ReverbSlotDriver::ReverbSlotDriver(VozarOduEngine::ConvoReverbVariant& slot, unsigned blockSize, float rate,
                                   bool offline)
    : mSlot(slot), mBlock(blockSize)
{
    for (unsigned c = 0; c < 2; ++c)
    {
        mIn[c].assign(blockSize, 0.0f);
        mOut[c].assign(blockSize, 0.0f);
        mInputs[c] = mIn[c].data();
        mOutputs[c] = mOut[c].data();
    }
    mContext.mInputs = mInputs;
    mContext.mOutputs = mOutputs;
    mContext.mInputCount = 5;
    mContext.mOutputCount = 2;
    mContext.mFrameCount = blockSize;
    mContext.mOffline = offline ? 1 : 0;
    FlushDenormals ftz;
    mSlot.Init(blockSize, rate);
}

void ReverbSlotDriver::RunBlock()
{
    FlushDenormals ftz;
    dsp::RunModuleBlock(mSlot, mContext);
}

bool ReverbSlotDriver::WaitForEngine(unsigned type, double seconds)
{
    auto& wrapper = type == 0 ? mSlot.Legacy() : mSlot.Modern();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int n = 0;; ++n)
    {
        for (auto& channel : mIn)
            std::fill(channel.begin(), channel.end(), 0.0f);
        RunBlock();
        const auto& reverb = wrapper.Reverb();
        if (n > 2 && reverb.Current() != nullptr && reverb.Next() == nullptr && reverb.Pending() == nullptr)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

std::vector<std::vector<float>> ReverbSlotDriver::RenderClick(std::size_t frames)
{
    std::vector<std::vector<float>> out(2, std::vector<float>(frames, 0.0f));
    for (std::size_t start = 0; start < frames; start += mBlock)
    {
        for (auto& channel : mIn)
            std::fill(channel.begin(), channel.end(), 0.0f);
        if (start == 0)
            mIn[0][0] = mIn[1][0] = 1.0f;
        RunBlock();
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < mBlock && start + i < frames; ++i)
                out[c][start + i] = mOut[c][i];
    }
    return out;
}

double SchroederDecayRate(const std::vector<float>& left, const std::vector<float>& right, std::size_t startFrame,
                          double rate, double topDb, double bottomDb)
{
    const std::size_t n = left.size();
    std::vector<double> remaining(n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    const double reference = remaining[startFrame];
    if (!(reference > 0.0))
        return 0.0;
    double st = 0, sy = 0, stt = 0, sty = 0;
    double count = 0;
    for (std::size_t i = startFrame; i < n; ++i)
    {
        const double db = 10.0 * std::log10(remaining[i] / reference + 1e-300);
        if (db > topDb)
            continue;
        if (db < bottomDb)
            break;
        const double t = static_cast<double>(i) / rate;
        st += t;
        sy += db;
        stt += t * t;
        sty += t * db;
        count += 1.0;
    }
    if (count < 2.0)
        return 0.0;
    const double slope = (count * sty - st * sy) / (count * stt - st * st);
    return -slope;
}

} // namespace Quorvel::test
