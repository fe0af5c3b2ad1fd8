#include "engine/dsp/RotorSimulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvel::dsp
{
namespace
{
const std::vector<float>& ModulationTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(RotorSimulator::kTableSize);
        for (int j = 0; j < RotorSimulator::kTableSize; ++j)
            t[static_cast<std::size_t>(j)] =
                static_cast<float>(1.0 - 2.0 * std::cos(2.0 * std::numbers::pi * j / RotorSimulator::kTableSize));
        return t;
    }();
    return table;
}

// Phases live in [0, 44100). A spread outside [0, 1] (the core takes parameters unbounded) can
// push a phase further than one table length away, so wrap fully rather than once.
inline float WrapPhase(float p)
{
    constexpr float kSize = static_cast<float>(RotorSimulator::kTableSize);
    if (p >= kSize)
    {
        p -= kSize;
        if (p >= kSize)
            p = std::fmod(p, kSize);
    }
    else if (p < 0.0f)
    {
        p = std::fmod(p, kSize) + kSize;
        if (p >= kSize)
            p = 0.0f;
    }
    return std::isnan(p) ? 0.0f : p;
}

// A tap just behind the write position at 0 lands a hair below 0; adding the line length can
// then round up to exactly 6200 in float, one past the guard entry. 6200 is position 0.
inline float WrapLinePosition(float q)
{
    constexpr float kLine = static_cast<float>(RotorSimulator::kLineLength);
    if (q < 0.0f)
        q += kLine;
    if (q >= kLine)
        q -= kLine;
    return q;
}

inline float ReadLine(const float* line, float position)
{
    const int i = static_cast<int>(position);
    const float frac = position - static_cast<float>(i);
    return line[i] + frac * (line[i + 1] - line[i]);
}
} // namespace

void RotorSimulator::Init(float newDepth, float newAmDepth, int crossoverType)
{
    mTable = ModulationTable().data();
    mLine.assign(kLineLength + 1, 0.0f);
    speed = 0.1f;
    wet = 0.5f;
    depth = newDepth;
    amDepth = newAmDepth;
    spread = 0.0f;
    crossover.Set(crossoverType, 400.0f, 0.71f, 0.0f);
    crossover.sampleRate = mSampleRate;
    crossover.Design();
}

void RotorSimulator::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mMaxBlock = (maxBlockSize + 3) / 4 * 4;
    mWork.resize(6 * static_cast<std::size_t>(mMaxBlock));
    mWork.shrink_to_fit();
    float* base = mWork.data();
    mCrossoverOut = base;
    mLeft = base + mMaxBlock;
    mRight = base + 2 * mMaxBlock;
    mGainRamp = base + 3 * mMaxBlock;
    mPairA = base + 4 * mMaxBlock;
    mPairB = base + 5 * mMaxBlock;

    mSampleRate = sampleRate;
    if (sampleRate >= 1.0f)
    {
        crossover.sampleRate = sampleRate;
        crossover.Design();
    }
    spreadStep = 320.0f / sampleRate;
    mTableStepPerHz = 44100.0f / sampleRate;
    spread = 0.0f;
    wet = 0.5f;
    speed = 0.1f;
    mPhase = 0.0f;
}

void RotorSimulator::ClearAudio()
{
    std::fill(mLine.begin(), mLine.end(), 0.0f);
    crossover.ClearState();
}

void RotorSimulator::Process(unsigned n, const float* input)
{
    n = std::min(n, mMaxBlock);
    if (spread < spreadTarget)
        spread = std::min(spread + spreadStep, spreadTarget);
    else if (spread > spreadTarget)
        spread = std::max(spread - spreadStep, spreadTarget);

    crossover.Process(input, mCrossoverOut, n);

    const float* table = mTable;
    float* line = mLine.data();
    const float m = depth * mSampleRate / 44100.0f;
    const float inc = speed * mTableStepPerHz;
    float p0 = mPhase;
    float p1 = p0 + 11025.0f;
    float p2 = spread * 22050.0f + p0;
    float p3 = p2 + 11025.0f;
    int w = mWritePosition;
    for (unsigned i = 0; i < n; ++i)
    {
        p0 = WrapPhase(p0);
        p1 = WrapPhase(p1);
        p2 = WrapPhase(p2);
        p3 = WrapPhase(p3);
        const float t0 = table[static_cast<int>(p0)] + 1.0f;
        const float t1 = table[static_cast<int>(p1)] + 1.0f;
        const float t2 = table[static_cast<int>(p2)] + 1.0f;
        const float t3 = table[static_cast<int>(p3)] + 1.0f;
        const float wf = static_cast<float>(w);
        float q0 = wf - (t0 * m + 2.0f);
        float q1 = wf - (t1 * (m + 4.0f) + 4.0f);
        float q2 = wf - (t2 * (m + 1.0f) + 1.0f);
        float q3 = wf - (t3 * (m + 3.0f) + 3.0f);
        q0 = WrapLinePosition(q0);
        q1 = WrapLinePosition(q1);
        q2 = WrapLinePosition(q2);
        q3 = WrapLinePosition(q3);
        const float a = (1.0f - t0 * amDepth) * (ReadLine(line, q1) * 0.7f + ReadLine(line, q0));
        const float b = (1.0f - t2 * amDepth) * (ReadLine(line, q3) * 0.7f + ReadLine(line, q2));
        mPairA[i] = a;
        mPairB[i] = b;
        const float written = (a + b) * 0.05f + mCrossoverOut[i];
        line[w] = written;
        if (w == 0)
            line[kLineLength] = written;
        p0 += inc;
        p2 += inc;
        p1 += inc + 0.1f;
        p3 += inc + 0.05f;
        if (++w >= kLineLength)
            w = 0;
    }
    mWritePosition = w;
    mPhase = p0;

    const float dry = 1.0f - wet;
    const float near = (spread * 0.5f + 0.5f) * wet;
    const float far = wet - near;
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = mCrossoverOut[i] * dry;
        mLeft[i] = x + mPairA[i] * near + mPairB[i] * far;
        mRight[i] = x + mPairA[i] * far + mPairB[i] * near;
    }
}
} // namespace Quorvel::dsp
