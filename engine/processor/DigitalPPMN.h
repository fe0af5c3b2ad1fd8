#pragma once

#include "engine/dsp/UnitModule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Peak meter over N input channels: instant attack, exponential release falling 20 dB in 1.7 s.
// Each reading is published as the normalized value of parameter "Level<c>" (c from 1), clamped
// to [0, 1]. No outputs; the meter only reads.
template <unsigned N>
class DigitalPPMN : public UnitModule
{
public:
    static constexpr unsigned NumParams = N;

    DigitalPPMN() : UnitModule("DigitalPPM", N, 0, MakeParameters()) {}

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        (void)maxBlockSize;
        // ln(10) / 1.7: the reading falls by a factor 10 in 1.7 s.
        mK = 1.35446179f / sampleRate;
        mRelease = std::exp(-mK);
    }

    void Reset(bool hard) override
    {
        (void)hard;
        mReadings.fill(0.0f);
    }

    bool UpdateParameters(const ModuleProcessContext& context) override
    {
        (void)context;
        return true;
    }

    bool Process(const ModuleProcessContext& context) override
    {
        const unsigned channels = std::min(context.mInputCount, N);
        for (unsigned c = 0; c < channels; ++c)
        {
            const float* input = context.mInputs != nullptr ? context.mInputs[c] : nullptr;
            if (input == nullptr)
                continue;
            float y = mReadings[c];
            for (unsigned i = 0; i < context.mFrameCount; ++i)
            {
                const float x = std::fabs(input[i]);
                y = x > y ? x : y * mRelease + mK * x;
            }
            mReadings[c] = y;
        }
        for (unsigned c = 0; c < N; ++c)
            GetParam(c).SetNormalizedValue(std::min(1.0f, std::max(0.0f, mReadings[c])));
        return true;
    }

    float GetReading(unsigned channel) const { return mReadings[channel]; }

private:
    static std::vector<ModuleParam> MakeParameters()
    {
        std::vector<ModuleParam> parameters;
        for (unsigned c = 0; c < N; ++c)
            parameters.emplace_back("Level" + std::to_string(c + 1));
        return parameters;
    }

    std::array<float, N> mReadings{};
    float mK = 0.0f;
    float mRelease = 1.0f;
};

} // namespace Quorvel::dsp
