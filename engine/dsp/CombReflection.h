#pragma once

#include <vector>

namespace Quorvel::dsp
{
// A recirculating delay that adds one cabinet reflection.
class CombReflection
{
public:
    static constexpr int kMaxLength = 8192;

    CombReflection();

    // Frequency in Hz, feedback and mix; the length follows the sample rate.
    void Set(float frequency, float feedback, float mix);
    void SetSampleRate(float sampleRate);
    void Clear();
    // In place.
    void Process(float* buffer, unsigned n);

    int Length() const { return mLength; }

private:
    void UpdateLength();

    float mSampleRate = 44100.0f;
    float mFrequency = 1000.0f;
    float mFeedback = -0.9f;
    float mMix = 0.4f;
    int mLength = 44;
    int mReadPosition = 0;
    std::vector<float> mLine; // positions 1 .. length are used
};
} // namespace Quorvel::dsp
