#pragma once

#include "engine/dsp/Smoother.h"

namespace Quorvel::dsp {

// Slew-rate limiter: moves at a fixed speed, `range` per `time` seconds, and lands exactly on
// the target without overshooting it.
class SmootherSRL : public Smoother<float>
{
public:
    float Tick() override;
    void UpdateCoefficients() override;

    // Writes the trajectory of `count` samples (count a multiple of 4, output 16-byte aligned)
    // and leaves the smoother on the last one.
    void ProcessBlock(float* output, unsigned count);

    float mTime = 0.025f;          // seconds for a full-range move
    unsigned mSamplesPerTick = 1;  // samples one Tick stands for
    float mSampleRate = 0.0f;
    float mRange = 1.0f;           // distance that counts as a full move
    float mStep = 0.0f;            // largest change per tick (derived)
};

} // namespace Quorvel::dsp
