#pragma once

#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::dsp {

// Splits a mono or stereo signal into low, mid and high bands at two switchable crossovers,
// each a fourth-order Linkwitz-Riley pair (two cascaded Butterworth sections per side).
//
// Inputs: 0 left, 1 right. Outputs: c low, c + 2 mid, c + 4 high (c = 0 left, 1 right).
class MultibandSplitter : public UnitModule
{
public:
    static constexpr unsigned NumParams = 5;
    enum ParamId : unsigned
    {
        kLowMidCrossover,
        kMidHighCrossover,
        kLowOnOff,
        kHighOnOff,
        kStereo,
    };

    explicit MultibandSplitter(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

private:
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

        float Run(float x, int c)
        {
            const float y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;
            return y;
        }
        void Clear()
        {
            for (int c = 0; c < 2; ++c)
                x1[c] = x2[c] = y1[c] = y2[c] = 0.0f;
        }
    };
    // Low-pass into sections [first], [first + 1]; high-pass into [first + 2], [first + 3].
    void Design(float frequency, int first);

    // LP1, LP2, HP1, HP2 (low crossover), then LP3, LP4, HP3, HP4 (high crossover).
    Biquad mSections[8];
    float mSampleRate = 1.0f;
    int mChannels = 2;
    bool mLowOn = true;
    bool mHighOn = true;
};

} // namespace Quorvel::dsp
