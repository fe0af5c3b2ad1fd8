#include "engine/dsp/MultibandSplitter.h"

#include "BlockHarness.h"
#include "support/FlushDenormals.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;
using Quorvel::dsp::test::MagnitudeDb;

namespace {

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

struct Bands
{
    std::vector<float> low, mid, high, sum;
};

Bands ImpulseResponses(bool lowOn, bool highOn, float f1, float f2, bool stereo = true)
{
    Quorvel::test::FlushDenormals ftz;
    MultibandSplitter splitter("MultibandSplitter");
    splitter.SetParameterValue(MultibandSplitter::kLowMidCrossover, f1);
    splitter.SetParameterValue(MultibandSplitter::kMidHighCrossover, f2);
    splitter.SetParameterValue(MultibandSplitter::kLowOnOff, lowOn ? 1.0f : 0.0f);
    splitter.SetParameterValue(MultibandSplitter::kHighOnOff, highOn ? 1.0f : 0.0f);
    splitter.SetParameterNormalized(MultibandSplitter::kStereo, stereo ? 1.0f : 0.0f);
    splitter.Init(kBlock, kRate);
    BlockHarness block(2, 6, kBlock);
    Bands bands;
    for (int b = 0; b < 400; ++b)
    {
        block.In(0)[0] = b == 0 ? 1.0f : 0.0f;
        RunModuleBlock(splitter, block.Context());
        for (unsigned i = 0; i < kBlock; ++i)
        {
            bands.low.push_back(block.Out(0)[i]);
            bands.mid.push_back(block.Out(2)[i]);
            bands.high.push_back(block.Out(4)[i]);
            bands.sum.push_back(block.Out(0)[i] + block.Out(2)[i] + block.Out(4)[i]);
        }
    }
    return bands;
}

} // namespace

TEST(MultibandSplitter, DefaultsPassTheInputToTheMidBand)
{
    MultibandSplitter splitter("MultibandSplitter");
    splitter.Init(kBlock, kRate);
    BlockHarness block(2, 6, kBlock);
    for (unsigned i = 0; i < kBlock; ++i)
    {
        block.In(0)[i] = std::sin(0.1f * i);
        block.In(1)[i] = std::cos(0.1f * i);
    }
    RunModuleBlock(splitter, block.Context());
    for (unsigned i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ(block.Out(2)[i], block.In(0)[i]);
        ASSERT_EQ(block.Out(3)[i], block.In(1)[i]);
        ASSERT_EQ(block.Out(0)[i], 0.0f);
        ASSERT_EQ(block.Out(5)[i], 0.0f);
    }
}

TEST(MultibandSplitter, MonoWritesOnlyTheLeftOutputs)
{
    MultibandSplitter splitter("MultibandSplitter");
    splitter.SetParameterNormalized(MultibandSplitter::kStereo, 0.0f);
    splitter.Init(kBlock, kRate);
    BlockHarness block(2, 6, kBlock);
    for (unsigned o : {1u, 3u, 5u})
        std::fill(block.Out(o), block.Out(o) + kBlock, 9.0f);
    block.Fill(0, 0.5f);
    block.Fill(1, 0.5f);
    RunModuleBlock(splitter, block.Context());
    EXPECT_EQ(block.Out(2)[3], 0.5f);
    for (unsigned o : {1u, 3u, 5u})
        EXPECT_EQ(block.Out(o)[3], 9.0f) << "output " << o;
}

struct FlatCase
{
    bool lowOn;
    bool highOn;
    float f1;
    float f2;
    double tolerance;
};

class MultibandSplitterSum : public ::testing::TestWithParam<FlatCase>
{
};

// The bands add back up to a flat magnitude: exactly (an all-pass) for one crossover, within a
// fraction of a dB for two well separated crossovers.
TEST_P(MultibandSplitterSum, BandsSumFlat)
{
    const auto& c = GetParam();
    const Bands bands = ImpulseResponses(c.lowOn, c.highOn, c.f1, c.f2);
    for (double f : {30.0, 100.0, 300.0, 1000.0, 3000.0, 8000.0, 15000.0})
        EXPECT_NEAR(MagnitudeDb(bands.sum, f, kRate), 0.0, c.tolerance) << "at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Crossovers, MultibandSplitterSum,
                         ::testing::Values(FlatCase{true, false, 500.0f, 5000.0f, 0.01},
                                           FlatCase{false, true, 500.0f, 2000.0f, 0.01},
                                           FlatCase{true, true, 150.0f, 6000.0f, 0.1}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.lowOn ? "low_on" : "low_off", p.highOn ? "high_on" : "high_off", p.f1, p.f2); });

TEST(MultibandSplitter, BandsCrossAt6dBDownWith24dBPerOctaveSlopes)
{
    const Bands bands = ImpulseResponses(true, true, 200.0f, 4000.0f);
    EXPECT_NEAR(MagnitudeDb(bands.low, 200.0, kRate), -6.02, 0.05);
    EXPECT_NEAR(MagnitudeDb(bands.high, 4000.0, kRate), -6.02, 0.05);
    EXPECT_NEAR(MagnitudeDb(bands.low, 800.0, kRate), -48.0, 1.5);     // two octaves above
    EXPECT_NEAR(MagnitudeDb(bands.high, 1000.0, kRate), -48.0, 1.5);   // two octaves below
    EXPECT_NEAR(MagnitudeDb(bands.mid, 1000.0, kRate), 0.0, 0.1);
    EXPECT_LT(MagnitudeDb(bands.mid, 50.0, kRate), -20.0);
    EXPECT_LT(MagnitudeDb(bands.mid, 16000.0, kRate), -20.0);
}
