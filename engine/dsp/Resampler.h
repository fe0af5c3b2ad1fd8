#pragma once

#include <vector>

namespace Quorvel::dsp
{
// Owner of a libresample handle for converting impulse responses to the engine's rate
// (high-quality filter, factors 1/256 to 256). Used off the audio thread: it allocates.
//
//     Resampler resampler;
//     if (resampler.BeginImpulseResponse(engineRate / fileRate))
//         for (auto& channel : channels)
//             channel = resampler.ProcessChannel(channel.data(), channel.size());
class Resampler
{
public:
    static constexpr double kMinFactor = 1.0 / 256.0;
    static constexpr double kMaxFactor = 256.0;

    // Throws std::bad_alloc when libresample cannot open a handle.
    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Prepares one impulse response of output rate / input rate `ratio`, clamped to the factor
    // range. False (and nothing to convert) when the ratio is not above 0 or is exactly 1.
    bool BeginImpulseResponse(double ratio);

    // Converts one channel of the current impulse response; the result holds at most
    // trunc(factor x count) samples. Every channel starts from a clean filter state.
    std::vector<float> ProcessChannel(const float* input, std::size_t count);

    double CurrentFactor() const { return mFactor; }
    // True after construction and after BeginImpulseResponse, until a channel was converted.
    bool IsFresh() const { return mFresh; }

private:
    // Never run: libresample 0.1.3 has no reset, so each channel runs on a duplicate of it.
    void* mCleanHandle = nullptr;
    double mFactor = 1.0;
    bool mFresh = true;
};
} // namespace Quorvel::dsp
