#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Quorvel::dsp;

namespace {

SmootherSRL MakeSRL(float sampleRate, float time, float range, unsigned samplesPerTick = 1)
{
    SmootherSRL s;
    s.mSampleRate = sampleRate;
    s.mTime = time;
    s.mRange = range;
    s.mSamplesPerTick = samplesPerTick;
    s.UpdateCoefficients();
    return s;
}

template <typename S>
void ConfigureLPF(S& s, double sampleRate, double time, unsigned samplesPerTick)
{
    s.mSampleRate = sampleRate;
    s.mTime = time;
    s.mSamplesPerTick = samplesPerTick;
    s.UpdateCoefficients();
}

} // namespace

TEST(SmootherSRL, FullRangeMoveTakesItsTimeAndLandsExactly)
{
    SmootherSRL s = MakeSRL(48000.0f, 0.025f, 1.0f);
    s.JumpTo(0.0f);
    s.SetTarget(1.0f);
    int ticks = 0;
    float previous = 0.0f;
    while (s.Tick() != 1.0f && ticks < 5000)
    {
        EXPECT_GT(s.mCurrent, previous);
        EXPECT_LT(s.mCurrent, 1.0f);
        previous = s.mCurrent;
        ++ticks;
    }
    ++ticks; // the tick that landed
    EXPECT_NEAR(ticks, 1200, 1);
    EXPECT_EQ(s.Tick(), 1.0f);
}

TEST(SmootherSRL, ZeroRateJumpsAtOnce)
{
    SmootherSRL s = MakeSRL(0.0f, 0.025f, 1.0f);
    s.JumpTo(-3.0f);
    s.SetTarget(7.0f);
    EXPECT_EQ(s.Tick(), 7.0f);
}

struct SrlBlockCase
{
    float current;
    float target;
    float step;
    unsigned count;
};

class SmootherSRLBlock : public ::testing::TestWithParam<SrlBlockCase>
{
};

// The block form is the same trajectory as one Tick per sample, never past the target.
TEST_P(SmootherSRLBlock, MatchesTicksWithoutOvershoot)
{
    const auto& c = GetParam();
    SmootherSRL block;
    block.mStep = c.step;
    block.SetCurrentAndTarget(c.current, c.target);
    SmootherSRL ticked = block;

    alignas(16) float out[64];
    block.ProcessBlock(out, c.count);
    for (unsigned i = 0; i < c.count; ++i)
    {
        const float expected = ticked.Tick();
        EXPECT_NEAR(out[i], expected, 1e-6f * std::max(1.0f, std::fabs(c.target))) << "sample " << i;
        if (c.target >= c.current)
            EXPECT_LE(out[i], c.target);
        else
            EXPECT_GE(out[i], c.target);
    }
    EXPECT_EQ(block.mCurrent, out[c.count - 1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmootherSRLBlock,
                         ::testing::Values(SrlBlockCase{0.0f, 0.003f, 0.001f, 8},  // lands inside the block
                                           SrlBlockCase{0.0f, 1.0f, 0.001f, 16},   // block ends before the target
                                           SrlBlockCase{0.5f, -0.5f, 0.01f, 64},   // downward, lands
                                           SrlBlockCase{2.0f, -2.0f, 0.01f, 8},    // downward, does not land
                                           SrlBlockCase{0.25f, 0.25f, 0.01f, 4}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("from", p.current, "to", p.target, "step", p.step, "count", p.count); }); // already there

TEST(SmootherSRL, BlockLandsOnTheTargetAndStays)
{
    SmootherSRL s;
    s.mStep = 0.001f;
    s.SetCurrentAndTarget(0.0f, 0.003f);
    alignas(16) float out[8];
    s.ProcessBlock(out, 8);
    EXPECT_NEAR(out[0], 0.001f, 1e-9f);
    EXPECT_NEAR(out[1], 0.002f, 1e-9f);
    for (int i = 2; i < 8; ++i)
        EXPECT_NEAR(out[i], 0.003f, 1e-9f);
    EXPECT_EQ(out[7], 0.003f);
    EXPECT_EQ(s.mCurrent, 0.003f);
}

struct LpfTimeCase
{
    double sampleRate;
    double time;
    unsigned samplesPerTick;
};

class SmootherLPFTime : public ::testing::TestWithParam<LpfTimeCase>
{
};

// A step is about 99.3 % (1 - e^-5) covered after the smoother's time, whatever the tick rate.
TEST_P(SmootherLPFTime, CoversAbout99Point3PercentOfAStepInItsTime)
{
    const auto& c = GetParam();
    SmootherLPF s;
    ConfigureLPF(s, c.sampleRate, c.time, c.samplesPerTick);
    s.JumpTo(0.0f);
    s.SetTarget(1.0f);
    const int ticks = static_cast<int>(std::lround(c.time * c.sampleRate / c.samplesPerTick));
    float value = 0.0f;
    for (int i = 0; i < ticks; ++i)
        value = s.Tick();
    EXPECT_NEAR(value, 1.0 - std::exp(-5.0), 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmootherLPFTime,
                         ::testing::Values(LpfTimeCase{48000.0, 0.1, 1}, LpfTimeCase{44100.0, 0.004, 1},
                                           LpfTimeCase{44100.0, 0.1, 44}, LpfTimeCase{96000.0, 0.03, 96}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.sampleRate, "Hz", p.time, "s_tick", p.samplesPerTick); });

TEST(SmootherLPF, SettlesExactlyOnTheTarget)
{
    for (float target : {1.0f, 0.0f, -250.0f})
    {
        SmootherLPF s;
        ConfigureLPF(s, 44100.0, 0.01, 1);
        s.JumpTo(target + 3.0f);
        s.SetTarget(target);
        int ticks = 0;
        while (s.mCurrent != static_cast<double>(target) && ticks < 1000000)
        {
            s.Tick();
            ++ticks;
        }
        EXPECT_LT(ticks, 1000000) << "never settled on " << target;
        EXPECT_EQ(s.mCurrent, static_cast<double>(target));
        EXPECT_EQ(s.Tick(), target);
    }
}

TEST(SmootherLPF, ZeroTimeJumps)
{
    SmootherLPF s;
    ConfigureLPF(s, 44100.0, 0.0, 1);
    s.JumpTo(0.0f);
    s.SetTarget(5.0f);
    EXPECT_EQ(s.Tick(), 5.0f);
}

// The block form ticks exactly as Tick does: gliding, snapping onto the target within a block,
// at rest, and after the target moves again.
TEST(SmootherLPF, TickBlockEqualsTicks)
{
    SmootherLPF perTick, block;
    for (SmootherLPF* s : {&perTick, &block})
    {
        s->mTime = 0.002;
        s->mSampleRate = 44100.0;
        s->UpdateCoefficients();
        s->JumpTo(0.25f);
    }
    const float targets[] = {0.9f, 0.9f, -3.0f, -3.0f, 1e-3f};
    int mismatches = 0;
    for (float target : targets)
    {
        perTick.SetTarget(target);
        block.SetTarget(target);
        // Long enough (2000 frames) to settle exactly, so later blocks start at rest.
        for (unsigned length : {1u, 7u, 44u, 2000u})
        {
            std::vector<float> ramp(length);
            block.TickBlock(ramp.data(), length);
            for (unsigned j = 0; j < length; ++j)
                mismatches += ramp[j] != perTick.Tick() ? 1 : 0;
            mismatches += block.mCurrent != perTick.mCurrent ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(block.mCurrent, block.mTarget);
}

TEST(SmootherInterpLPF, RampsTheTargetOverItsLength)
{
    SmootherInterpLPF s;
    s.mRampLength = 44;
    ConfigureLPF(s, 44100.0, 0.01, 1);
    s.JumpTo(0.0f);
    s.SetTarget(1.0f);
    for (int i = 1; i <= 43; ++i)
    {
        s.Tick();
        EXPECT_NEAR(s.mRampPosition, i / 44.0, 1e-12) << "tick " << i;
    }
    s.Tick();
    EXPECT_EQ(s.mRampPosition, 1.0);
    // Afterwards only the low-pass moves, and the output trails the ramp without overshoot.
    for (int i = 0; i < 2000; ++i)
        EXPECT_LE(s.Tick(), 1.0f);
    EXPECT_NEAR(s.mCurrent, 1.0, 1e-6);
}

TEST(SmootherInterpLPF, SetTargetAtTheRampPositionDoesNotRestart)
{
    SmootherInterpLPF s;
    s.mRampLength = 8;
    ConfigureLPF(s, 44100.0, 0.01, 1);
    s.JumpTo(0.0f);
    s.SetTarget(1.0f);
    for (int i = 0; i < 20; ++i)
        s.Tick();
    const unsigned counter = s.mRampCounter;
    s.SetTarget(1.0f);
    EXPECT_EQ(s.mRampCounter, counter);
    EXPECT_EQ(s.mRampIncrement, 1.0 / 8.0);
}

namespace {

enum class Start
{
    RampFromRest,   // SetTarget after a jump: the ramp starts with the block
    SettlingOnly,   // ramp finished, the low-pass still moving
    CurrentAndTarget,
    Constant,
};

struct InterpBlockCase
{
    Start start;
    unsigned rampLength;
    unsigned blockSize;
    int blocks;
};

void PrintTo(const InterpBlockCase& c, std::ostream* os)
{
    *os << "start " << static_cast<int>(c.start) << ", ramp " << c.rampLength << ", block " << c.blockSize;
}

} // namespace

class SmootherInterpLPFBlock : public ::testing::TestWithParam<InterpBlockCase>
{
};

// The closed-form block gives the samples of one Tick per sample, also when blocks are shorter
// than the ramp (the ramp then continues into the next block).
TEST_P(SmootherInterpLPFBlock, MatchesTicks)
{
    const auto& c = GetParam();
    SmootherInterpLPF block;
    block.mRampLength = c.rampLength;
    ConfigureLPF(block, 44100.0, 0.01, 1);
    block.JumpTo(0.25f);
    switch (c.start)
    {
    case Start::RampFromRest:
        block.SetTarget(2.0f);
        break;
    case Start::SettlingOnly:
        block.SetTarget(2.0f);
        for (unsigned i = 0; i < c.rampLength + 3; ++i)
            block.Tick();
        break;
    case Start::CurrentAndTarget:
        block.SetCurrentAndTarget(-1.0f, 0.5f);
        break;
    case Start::Constant:
        break;
    }
    SmootherInterpLPF ticked = block;

    for (int b = 0; b < c.blocks; ++b)
    {
        alignas(16) float buffer[256];
        block.ProcessBlock(buffer, c.blockSize);
        for (unsigned i = 0; i < c.blockSize; ++i)
        {
            const float expected = ticked.Tick();
            ASSERT_NEAR(buffer[i], expected, 2e-6f) << "block " << b << " sample " << i;
        }
    }
    EXPECT_NEAR(block.mCurrent, ticked.mCurrent, 2e-6);
    EXPECT_EQ(block.mRampPosition, ticked.mRampPosition);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmootherInterpLPFBlock,
                         ::testing::Values(InterpBlockCase{Start::RampFromRest, 44, 44, 60},
                                           InterpBlockCase{Start::RampFromRest, 48, 16, 60},
                                           InterpBlockCase{Start::SettlingOnly, 44, 44, 60},
                                           InterpBlockCase{Start::CurrentAndTarget, 32, 32, 40},
                                           InterpBlockCase{Start::Constant, 44, 44, 2}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(std::array{"RampFromRest", "SettlingOnly", "CurrentAndTarget", "Constant"}.at(static_cast<std::size_t>(p.start)), "ramp", p.rampLength, "block", p.blockSize); });

TEST(Smoothers, AllocateNothingWhileRunning)
{
    SmootherSRL srl = MakeSRL(44100.0f, 0.03f, 2000.0f);
    SmootherLPF lpf;
    ConfigureLPF(lpf, 44100.0, 0.004, 44);
    SmootherInterpLPF interp;
    interp.mRampLength = 44;
    ConfigureLPF(interp, 44100.0, 0.01, 1);
    alignas(16) float buffer[44];

    Quorvel::test::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        const float target = (block / 10) % 2 ? 1.0f : 100.0f;
        srl.SetTarget(target);
        srl.ProcessBlock(buffer, 44);
        srl.Tick();
        lpf.SetTarget(target);
        lpf.Tick();
        interp.SetTarget(target);
        interp.ProcessBlock(buffer, 44);
        interp.Tick();
        if (block % 50 == 0)
        {
            srl.JumpTo(0.0f);
            lpf.JumpTo(0.0f);
            interp.SetCurrentAndTarget(0.0f, target);
        }
    }
    EXPECT_EQ(counter.Count(), 0u);
}
