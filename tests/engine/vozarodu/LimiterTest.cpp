#include "engine/vozarodu/Limiter.h"

#include "RigTestSupport.h"
#include "engine/modules/ContainerTable.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace Quorvel::VozarOduEngine {
namespace {

using C = dsp::Compressor;
using test::BlockFeeder;
using test::Sine;
constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 64;
constexpr unsigned kType = Limiter::kFirstControl + Limiter::kModuleType;

TEST(LimiterTable, FlatIndicesAndNamesFollowTheCompressorThenTheVariantControls)
{
    Limiter limiter;
    engine::test::ExpectMatchesRow(limiter, Limiter::NumParams, limiter.GetParameterCount(), "Limiter");
    EXPECT_EQ(Limiter::NumParams, 28u);
    EXPECT_EQ(limiter.GetInputCount(), 8u);
    EXPECT_EQ(limiter.GetOutputCount(), 2u);
    const std::vector<std::pair<unsigned, std::string>> names = {
        {0, "Limiter_Compressor_ConfOnlyComputeGain"}, {1, "Limiter_Compressor_Wet"},
        {3, "Limiter_Compressor_InputGain"},           {8, "Limiter_Compressor_Ratio"},
        {22, "Limiter_Compressor_GRLimit"},            {23, "Limiter_ModuleType"},
        {24, "Limiter_Bypass"},                        {27, "Limiter_FadeOnModuleChange"}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(engine::test::NameOf(limiter, index), name) << index;
}

// Plain values of the compressor inside a fresh limiter, and after normalized writes through
// the limiter's flat indices.
struct RangeCase
{
    unsigned mIndex;
    float mNormalized; // < 0: the fresh value
    float mPlain;
};

class LimiterRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(LimiterRanges, ReconfiguredRecordMapsAsTheLimiterNeeds)
{
    const RangeCase& c = GetParam();
    Limiter limiter;
    if (c.mNormalized >= 0.0f)
        limiter.SetParameterNormalized(c.mIndex, c.mNormalized);
    EXPECT_NEAR(limiter.GetCompressor().Record(c.mIndex).GetPlainValue(), c.mPlain, 1e-3f * std::fabs(c.mPlain) + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LimiterRanges,
                         ::testing::Values(RangeCase{C::kRatio, -1.0f, 100.0f}, RangeCase{C::kThreshold, -1.0f, 0.0f},
                                           RangeCase{C::kAttack, -1.0f, 1.5f}, RangeCase{C::kRelease, -1.0f, 10.0f},
                                           RangeCase{C::kInputGain, -1.0f, -20.0f},
                                           RangeCase{C::kOutputGain, -1.0f, -30.0f},
                                           RangeCase{C::kRatio, 0.0f, 1.0f}, RangeCase{C::kRatio, 0.5f, 50.5f},
                                           RangeCase{C::kAttack, 1.0f, 6.0f}, RangeCase{C::kAttack, 0.5f, 3.75f},
                                           RangeCase{C::kRelease, 1.0f, 1500.0f},
                                           RangeCase{C::kInputGain, 1.0f, 50.0f},
                                           RangeCase{C::kOutputGain, 1.0f, 0.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("index", p.mIndex, "at", p.mNormalized); });

// Drives the limiter 20 dB into its 0 dB ceiling (input gain +20 dB, output gain 0 dB).
void MakeHot(Limiter& limiter)
{
    limiter.SetParameterNormalized(C::kInputGain, 40.0f / 70.0f);
    limiter.SetParameterNormalized(C::kOutputGain, 1.0f);
}

struct HotCase
{
    const char* mName;
    double mFrequency; // 0: noise
};

class LimiterCeiling : public ::testing::TestWithParam<HotCase>
{
};

TEST_P(LimiterCeiling, HotSignalStaysAtTheCeilingWithoutBeingMuted)
{
    const std::size_t length = 24000;
    std::vector<float> in;
    if (GetParam().mFrequency > 0.0)
        in = Sine(GetParam().mFrequency, 0.9, length, kRate);
    else
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-0.9f, 0.9f);
        in.resize(length);
        for (float& v : in)
            v = d(rng);
    }
    Limiter limiter;
    MakeHot(limiter);
    BlockFeeder feeder(limiter, 8, kBlock, kRate);
    std::vector<float> left, right;
    ASSERT_TRUE(feeder.Run(in, in, left, right));
    ASSERT_TRUE(Quorvel::test::AllFinite(left));
    // After the attack has caught the first peaks, the ceiling holds (20 dB in, ratio 100:
    // 0.2 dB over at most, plus the attack's overshoot on each new peak).
    const std::size_t settled = 2400;
    const double peak = Quorvel::test::Peak(left, settled);
    EXPECT_LT(peak, std::pow(10.0, 1.0 / 20.0)) << "peak " << Quorvel::test::ToDb(peak) << " dB";
    EXPECT_GT(peak, std::pow(10.0, -3.0 / 20.0)) << "limited far below the ceiling";
    EXPECT_EQ(left, right);
}

INSTANTIATE_TEST_SUITE_P(Signals, LimiterCeiling,
                         ::testing::Values(HotCase{"Sine100", 100.0}, HotCase{"Sine1k", 1000.0}, HotCase{"Noise", 0.0}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(LimiterCeiling, SignalBelowTheCeilingPassesAtItsLevel)
{
    Limiter limiter;
    limiter.SetParameterNormalized(C::kInputGain, 20.0f / 70.0f); // 0 dB
    limiter.SetParameterNormalized(C::kOutputGain, 1.0f);
    BlockFeeder feeder(limiter, 8, kBlock, kRate);
    const auto in = Sine(1000.0, 0.25, 9600, kRate);
    std::vector<float> left, right;
    ASSERT_TRUE(feeder.Run(in, in, left, right));
    EXPECT_NEAR(Quorvel::test::Peak(left, 4800), 0.25, 0.02);
}

// Type values that name no alternative select the compressor instead of silencing the slot.
TEST(LimiterSelector, StrayTypeValuesStillLimit)
{
    for (const float type : {3.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(type);
        Limiter limiter;
        MakeHot(limiter);
        limiter.SetParameterValue(kType, type);
        BlockFeeder feeder(limiter, 8, kBlock, kRate);
        const auto in = Sine(1000.0, 0.9, 9600, kRate);
        std::vector<float> left, right;
        feeder.Run(in, in, left, right);
        const double peak = Quorvel::test::Peak(left, 4800);
        EXPECT_GT(peak, 0.7);
        EXPECT_LT(peak, 1.12);
        EXPECT_EQ(limiter.GetCurrentAlternative(), 0u);
    }
}

TEST(LimiterMono, AbsentSecondInputIsLimitedAsChannelZero)
{
    const auto in = Sine(440.0, 0.9, 9600, kRate);
    Limiter stereo;
    MakeHot(stereo);
    BlockFeeder stereoFeeder(stereo, 8, kBlock, kRate);
    std::vector<float> refLeft, refRight;
    stereoFeeder.Run(in, in, refLeft, refRight);

    Limiter mono;
    MakeHot(mono);
    BlockFeeder monoFeeder(mono, 8, kBlock, kRate);
    monoFeeder.SetMono(true);
    std::vector<float> left, right;
    const std::vector<float> garbage(in.size(), 0.0f);
    monoFeeder.Run(in, garbage, left, right);
    EXPECT_EQ(left, refLeft);
    EXPECT_EQ(right, refLeft);
}

TEST(LimiterRealTime, ProcessingAndParameterChangesAllocateNothing)
{
    Limiter limiter;
    BlockFeeder feeder(limiter, 8, kBlock, kRate);
    const auto in = Sine(500.0, 0.9, kBlock, kRate);
    Quorvel::test::AllocationCounter counter;
    for (unsigned block = 0; block < 400; ++block)
    {
        std::copy(in.begin(), in.end(), feeder.Input(0));
        std::copy(in.begin(), in.end(), feeder.Input(1));
        if (block % 20 == 0)
        {
            limiter.SetParameterNormalized(C::kInputGain, static_cast<float>(block % 140) / 140.0f);
            limiter.SetParameterNormalized(C::kRelease, static_cast<float>(block % 60) / 60.0f);
            limiter.SetParameterNormalized(C::kAttack, static_cast<float>(block % 80) / 80.0f);
        }
        if (block % 50 == 0)
            limiter.SetParameterValue(Limiter::kFirstControl + Limiter::kBypass, static_cast<float>((block / 50) % 2));
        if (block == 123)
            limiter.SetParameterValue(kType, 4.0f);
        feeder.RunBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
