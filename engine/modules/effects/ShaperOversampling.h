#pragma once

namespace Quorvel::dsp {

// The fourth-order low-pass pair around the wave shapers' doubled rate: one section interpolates
// after zero-stuffing (gain 2 at DC, making up for the zeros), the other removes the images
// before decimation (gain 1). Transposed direct form II, one instance per channel and direction.
struct ShaperHalfbandFilter
{
    static constexpr float kA1 = -1.151526f;
    static constexpr float kA2 = 1.3424125f;
    static constexpr float kA3 = -0.762187f;
    static constexpr float kA4 = 0.26461843f;
    static constexpr float kUpGain = 0.086664736f;
    static constexpr float kDownGain = 0.043332368f;

    float Tick(float x, float gain)
    {
        const float b0 = gain, b1 = 4.0f * gain, b2 = 6.0f * gain;
        const float y = b0 * x + mS[0];
        mS[0] = b1 * x - kA1 * y + mS[1];
        mS[1] = b2 * x - kA2 * y + mS[2];
        mS[2] = b1 * x - kA3 * y + mS[3];
        mS[3] = b0 * x - kA4 * y;
        return y;
    }
    void Clear() { mS[0] = mS[1] = mS[2] = mS[3] = 0.0f; }

    float mS[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Quorvel::dsp
