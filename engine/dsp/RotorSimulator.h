#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/CookbookBiquad.h"

#include <vector>

namespace Quorvel::dsp
{
// One rotating speaker of the rotary cabinet: its crossover band goes through a delay line read
// by four modulated taps (the Doppler of the turning rotor) with amplitude modulation, and is
// mixed to two outputs by the stereo spread. Used by RotarySpeakerCore only.
class RotorSimulator
{
public:
    static constexpr int kTableSize = 44100;
    static constexpr int kLineLength = 6200;

    // depth: delay swing in samples at 44.1 kHz; crossover: CookbookBiquad::kLowPass/kHighPass.
    void Init(float depth, float amDepth, int crossoverType);
    void SetSampleRate(unsigned maxBlockSize, float sampleRate);
    void ClearAudio();
    // Reads n samples of `input` (n at most the maximum block size); results go to the rotor's
    // own buffers.
    void Process(unsigned n, const float* input);

    unsigned MaxBlockSize() const { return mMaxBlock; }
    const float* Left() const { return mLeft; }
    const float* Right() const { return mRight; }
    const float* CrossoverOutput() const { return mCrossoverOut; }
    // Per-sample output gain of this rotor, filled by the core.
    float* GainRamp() { return mGainRamp; }

    float speed = 0.1f;        // Hz, current
    float speedTarget = 0.05f; // Hz
    float acceleration = 0.03f;
    float wet = 0.5f;
    float wetTarget = 0.6f;
    float depth = 11.0f;
    float spread = 0.0f;
    float accelerationParameter = 0.5f;
    float spreadTarget = 1.0f;
    float spreadStep = 320.0f / 44100.0f;
    float amDepth = 0.1f;
    CookbookBiquad crossover;

private:
    const float* mTable = nullptr; // shared: 1 - 2 cos(2 pi j / 44100)
    float mSampleRate = 44100.0f;
    float mTableStepPerHz = 1.0f;
    int mWritePosition = 0;
    std::vector<float> mLine; // kLineLength positions and a guard mirroring position 0
    float mPhase = 0.0f;
    unsigned mMaxBlock = 0;
    simd::aligned_vector<float> mWork;
    float* mCrossoverOut = nullptr;
    float* mLeft = nullptr;
    float* mRight = nullptr;
    float* mGainRamp = nullptr;
    float* mPairA = nullptr;
    float* mPairB = nullptr;
};
} // namespace Quorvel::dsp
