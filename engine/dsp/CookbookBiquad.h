#pragma once

namespace Quorvel::dsp
{
// A second-order section designed with the Audio EQ Cookbook formulas, run in direct form I.
struct CookbookBiquad
{
    enum Type : int
    {
        kLowPass = 0,
        kHighPass = 1,
        kPeaking = 2,
    };

    int type = kLowPass;
    float sampleRate = 44100.0f;
    float frequency = 1000.0f; // Hz
    float q = 0.707f;
    float gainDb = 0.0f; // peaking only
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    // Recomputes the coefficients; does nothing while the sample rate is below 1 Hz.
    // Frequencies outside 10 Hz .. 0.49 x the sample rate and Q below 0.05 are clamped: a zero
    // or negative value (possible in a custom cabinet) would give a NaN or unstable filter.
    void Design();
    void Set(int newType, float newFrequency, float newQ, float newGainDb)
    {
        type = newType;
        frequency = newFrequency;
        q = newQ;
        gainDb = newGainDb;
    }
    void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
    // Filters n samples from `input` into `output` (which may be the same buffer).
    void Process(const float* input, float* output, unsigned n);
};
} // namespace Quorvel::dsp
