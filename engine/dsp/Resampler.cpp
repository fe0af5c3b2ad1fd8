#include "engine/dsp/Resampler.h"

#include <libresample.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace Quorvel::dsp
{
namespace
{
struct HandleCloser
{
    void operator()(void* handle) const { resample_close(handle); }
};
} // namespace

Resampler::Resampler() : mCleanHandle(resample_open(1, kMinFactor, kMaxFactor))
{
    if (mCleanHandle == nullptr)
        throw std::bad_alloc();
}

Resampler::~Resampler()
{
    resample_close(mCleanHandle);
}

bool Resampler::BeginImpulseResponse(double ratio)
{
    if (!(ratio > 0.0) || ratio == 1.0)
        return false;
    mFactor = std::clamp(ratio, kMinFactor, kMaxFactor);
    mFresh = true;
    return true;
}

std::vector<float> Resampler::ProcessChannel(const float* input, std::size_t count)
{
    // libresample counts in int.
    if (input == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX / 256))
        return {};
    const auto capacity = static_cast<std::size_t>(std::trunc(mFactor * static_cast<double>(count)));
    std::vector<float> output(capacity);
    if (capacity == 0)
        return output;

    // A fresh copy of the clean handle: the filter history and time offset of the previous
    // channel (or impulse response) must not leak into this one.
    std::unique_ptr<void, HandleCloser> handle(resample_dup(mCleanHandle));
    if (!handle)
        throw std::bad_alloc();
    mFresh = false;

    // The library consumes the whole buffer with the last-buffer flag set; the loop only covers
    // an early return, and stops as soon as a call makes no progress.
    std::vector<float> in(input, input + count); // libresample takes a non-const buffer
    std::size_t consumed = 0;
    std::size_t written = 0;
    while (written < capacity)
    {
        int used = 0;
        const int produced = resample_process(handle.get(), mFactor, in.data() + consumed,
                                              static_cast<int>(count - consumed), 1, &used,
                                              output.data() + written, static_cast<int>(capacity - written));
        if (produced < 0)
            break;
        consumed += static_cast<std::size_t>(std::max(used, 0));
        written += static_cast<std::size_t>(produced);
        if (produced == 0 && used == 0)
            break;
    }
    output.resize(written);
    return output;
}
} // namespace Quorvel::dsp
