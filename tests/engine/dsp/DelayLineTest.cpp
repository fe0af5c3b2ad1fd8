#include "engine/dsp/DelayLineBase.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Quorvel::dsp::DelayLineBase;

TEST(DelayLine, ReadsZeroAfterResize)
{
    DelayLineBase<float> line;
    line.Resize(16);
    for (int d = -20; d < 40; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << "delay " << d;
}

// A reset leaves the old samples in memory but they must never be heard again: only what was
// written since reads back, and longer delays read 0 until the line has wrapped once.
TEST(DelayLine, ResetHidesOldSamplesUntilOverwritten)
{
    DelayLineBase<float> line;
    line.Resize(8);
    for (int i = 0; i < 13; ++i)
        line.Write(100.0f + i);
    line.Reset();
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << "delay " << d;

    for (int i = 1; i <= 3; ++i)
        line.Write(static_cast<float>(i));
    EXPECT_EQ(line.Read(1), 3.0f);
    EXPECT_EQ(line.Read(2), 2.0f);
    EXPECT_EQ(line.Read(3), 1.0f);
    for (int d = 4; d <= 8; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << "delay " << d;

    for (int i = 4; i <= 8; ++i)
        line.Write(static_cast<float>(i));
    // Wrapped once: every slot holds a new sample; delay 0 is the oldest slot.
    for (int d = 1; d <= 8; ++d)
        EXPECT_EQ(line.Read(d), static_cast<float>(9 - d)) << "delay " << d;
    EXPECT_EQ(line.Read(0), 1.0f);
}

TEST(DelayLine, DelaysOutsideTheBufferWrap)
{
    DelayLineBase<float> line;
    line.Resize(5);
    for (int i = 1; i <= 5; ++i)
        line.Write(static_cast<float>(i));
    EXPECT_EQ(line.Read(6), line.Read(1));
    EXPECT_EQ(line.Read(12), line.Read(2));
    EXPECT_EQ(line.Read(-1), line.Read(4));
    EXPECT_EQ(line.Read(-1000001), line.Read(4));
}

TEST(DelayLine, EmptyLineIsHarmless)
{
    DelayLineBase<float> line;
    line.Write(1.0f);
    EXPECT_EQ(line.Read(1), 0.0f);
    EXPECT_EQ(line.ReadInterpolated(3, 0.5f), 0.0f);
}

TEST(DelayLineInterpolation, FractionZeroIsTheIntegerRead)
{
    DelayLineBase<float> line;
    line.Resize(64);
    for (int i = 0; i < 50; ++i)
        line.Write(std::sin(0.37f * i) + 0.01f * i * i);
    for (int d = 1; d < 45; ++d)
        EXPECT_EQ(line.ReadInterpolated(d, 0.0f), line.Read(d)) << "delay " << d;
}

// The polynomial matches values and central-difference derivatives, so it reproduces any
// quadratic exactly between the samples.
TEST(DelayLineInterpolation, ReproducesAQuadraticBetweenSamples)
{
    DelayLineBase<float> line;
    line.Resize(64);
    auto signal = [](double n) { return 0.002 * n * n - 0.1 * n + 1.0; };
    const int written = 60;
    for (int i = 0; i < written; ++i)
        line.Write(static_cast<float>(signal(i)));
    for (int d = 2; d < 50; d += 3)
        for (float t : {0.1f, 0.25f, 0.5f, 0.9f})
        {
            const double n = (written - d) - static_cast<double>(t); // sample index at delay d + t
            EXPECT_NEAR(line.ReadInterpolated(d, t), signal(n), 2e-5) << "delay " << d << " + " << t;
        }
}

TEST(DelayLineInterpolation, DelaysASineByAFractionOfASample)
{
    constexpr double kRate = 48000.0;
    constexpr double kFreq = 1000.0;
    DelayLineBase<float> line;
    line.Resize(2048);
    double worst = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        line.Write(static_cast<float>(std::sin(2.0 * std::numbers::pi * kFreq * n / kRate)));
        if (n < 100)
            continue;
        const double delay = 37.3;
        const int d = static_cast<int>(delay);
        const float t = static_cast<float>(delay - d);
        // Read(1) is the sample just written (index n), so delay D is index n + 1 - D.
        const double expected = std::sin(2.0 * std::numbers::pi * kFreq * (n + 1 - delay) / kRate);
        worst = std::max(worst, std::fabs(line.ReadInterpolated(d, t) - expected));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(DelayLine, WritesAndReadsAllocateNothing)
{
    DelayLineBase<float> line;
    line.Resize(4410);
    float sink = 0.0f;
    Quorvel::test::AllocationCounter counter;
    for (int i = 0; i < 20000; ++i)
    {
        line.Write(static_cast<float>(i));
        sink += line.Read(i % 5000) + line.ReadInterpolated(i % 4000, 0.3f);
        if (i % 7000 == 0)
            line.Reset();
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
}
