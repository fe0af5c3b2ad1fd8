#include "engine/modules/effects/Compressor.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::Compressor;

constexpr float kRate = 48000.0f;

double DbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A compressor at unity staging, fully wet, fastest attack and release, modulation inputs idle.
struct CompressorFixture
{
    explicit CompressorFixture(unsigned inputs = 8, float rate = kRate) : runner(compressor, inputs, 2, 64, rate)
    {
        compressor.SetParameterValue(Compressor::kOutputGain, 0.0f);
        compressor.SetParameterNormalized(Compressor::kWet, 1.0f);
        for (unsigned i = 2; i < inputs; ++i)
            runner.SetInputActive(i, false);
        runner.Init();
    }
    void Set(std::vector<std::pair<unsigned, float>> plainValues)
    {
        for (const auto& [index, value] : plainValues)
            compressor.SetParameterValue(index, value);
        runner.Init(); // a fresh start at these settings, no glide from the defaults
    }

    Compressor compressor;
    ModuleRunner runner;
};

struct StaticCase
{
    const char* name;
    float threshold, ratio, infinite, knee, makeup, floorDb; // floorDb 0: no floor
    double inputDb, outputDb;
};

class CompressorStaticCurve : public ::testing::TestWithParam<StaticCase>
{
};

// A constant level settles on the gain computer's curve (hard or soft knee, ratio, infinite
// ratio, make-up, floor).
TEST_P(CompressorStaticCurve, ConstantLevelSettlesOnTheCurve)
{
    const auto& c = GetParam();
    CompressorFixture f;
    f.Set({{Compressor::kThreshold, c.threshold},
           {Compressor::kRatio, c.ratio},
           {Compressor::kRatioInfinite, c.infinite},
           {Compressor::kKneeWidth, c.knee},
           {Compressor::kMakeup, c.makeup},
           {Compressor::kGRLimitEnable, c.floorDb < 0.0f ? 1.0f : 0.0f},
           {Compressor::kGRLimit, c.floorDb < 0.0f ? c.floorDb : -140.0f}});
    const auto level = static_cast<float>(DbToLinear(c.inputDb));
    const auto out = f.runner.Run({Signals::Constant(9600, level), Signals::Constant(9600, -level)});
    EXPECT_NEAR(ToDb(out[0].back()), c.outputDb, 0.01);
    EXPECT_NEAR(ToDb(-out[1].back()), c.outputDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Curve, CompressorStaticCurve,
    ::testing::Values(
        StaticCase{"HardKneeRatio4", -20.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0, -15.0},
        StaticCase{"RatioInfinite", -20.0f, 4.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, -20.0},
        StaticCase{"BelowThreshold", -20.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, -25.0, -25.0},
        // knee 10 dB: nothing 5 dB below the threshold, 1.25 (1 - 1/R) dB at it, the quadratic
        // (K/2 + x)^2 (1 - 1/R) / 2K inside, the straight line above K/2
        StaticCase{"KneeLowerEdge", -20.0f, 4.0f, 0.0f, 10.0f, 0.0f, 0.0f, -25.0, -25.0},
        StaticCase{"KneeAtThreshold", -20.0f, 4.0f, 0.0f, 10.0f, 0.0f, 0.0f, -20.0, -20.0 - 1.25 * 0.75},
        StaticCase{"KneeInside", -20.0f, 4.0f, 0.0f, 10.0f, 0.0f, 0.0f, -17.5, -17.5 - 7.5 * 7.5 * 0.75 / 20.0},
        StaticCase{"AboveKnee", -20.0f, 2.0f, 0.0f, 10.0f, 0.0f, 0.0f, -10.0, -15.0},
        // just around the level under which the detector skips its logarithm (1 dB under the
        // knee's lower edge, or under the threshold with a hard knee)
        StaticCase{"HardKneeJustAbove", -20.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, -19.5, -19.5 - 0.5 * 0.75},
        StaticCase{"KneeJustInside", -20.0f, 2.0f, 0.0f, 2.0f, 0.0f, 0.0f, -20.5, -20.5 - 0.25 * 0.5 / 4.0},
        StaticCase{"UnderTheSkippedEdge", -20.0f, 4.0f, 0.0f, 10.0f, 0.0f, 0.0f, -26.5, -26.5},
        // make-up 0.70711 (1 - 1/R) (-T) dB
        StaticCase{"MakeupBelowThreshold", -20.0f, 4.0f, 0.0f, 0.0f, 1.0f, 0.0f, -40.0, -40.0 + 0.70711 * 0.75 * 20.0},
        StaticCase{"MakeupSoftKnee", -4.0f, 4.0f, 0.0f, 10.0f, 1.0f, 0.0f, -40.0,
                   -40.0 + 0.70711 * 0.75 * 81.0 / 20.0},
        StaticCase{"GainFloor", -40.0f, 4.0f, 1.0f, 0.0f, 0.0f, -6.0f, 0.0, -6.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Compressor, MeterReadsTheGainReduction)
{
    struct Case
    {
        float threshold;
        double meter;
    };
    for (const Case c : {Case{0.0f, 0.0}, Case{-10.0f, 0.30}, Case{-60.0f, 1.0}, Case{-80.0f, 1.0}})
    {
        CompressorFixture f;
        f.Set({{Compressor::kThreshold, c.threshold}, {Compressor::kRatioInfinite, 1.0f}});
        f.runner.Run({Signals::Constant(4800, 1.0f), Signals::Constant(4800, 1.0f)});
        EXPECT_NEAR(f.compressor.GetParameterNormalized(Compressor::kOutGainReduction), c.meter, 0.005)
            << c.threshold;
    }
}

TEST(Compressor, LookaheadDelaysTheAudioByItsLength)
{
    CompressorFixture f;
    f.compressor.SetParameterNormalized(Compressor::kWet, 0.0f);
    f.Set({{Compressor::kLookaheadEnable, 1.0f}, {Compressor::kLookaheadTimeMs, 5.0f}});
    const auto out = f.runner.Run({Signals::Impulse(1024, 100), Signals::Impulse(1024, 300, -0.5f)});
    EXPECT_EQ(f.compressor.GetLookahead(), 240);
    EXPECT_EQ(out[0], Signals::Impulse(1024, 340));
    EXPECT_EQ(out[1], Signals::Impulse(1024, 540, -0.5f));
}

// A step from -40 dB to 0 dB against a -20 dB infinite-ratio threshold: the gain falls in a
// straight line during the 240 frames before the step leaves the look-ahead line.
TEST(Compressor, LookaheadFadesTheGainInAheadOfADrop)
{
    CompressorFixture f;
    f.Set({{Compressor::kThreshold, -20.0f},
           {Compressor::kRatioInfinite, 1.0f},
           {Compressor::kLookaheadEnable, 1.0f},
           {Compressor::kLookaheadTimeMs, 5.0f},
           {Compressor::kStereoMode, 1.0f}});
    const std::size_t step = 4800, lookahead = 240;
    std::vector<float> in(9600, 0.01f);
    std::fill(in.begin() + step, in.end(), 1.0f);
    const auto out = f.runner.Run({in, in});

    std::vector<double> gain;
    for (std::size_t k = step - 1; k < step + lookahead; ++k)
        gain.push_back(out[0][k] / 0.01);
    EXPECT_FLOAT_EQ(gain.front(), 1.0f); // untouched before the drop is seen
    EXPECT_LT(gain[2], 1.0);             // the fade begins at once
    for (std::size_t i = 1; i < gain.size(); ++i)
        ASSERT_LE(gain[i], gain[i - 1] + 1e-6) << i;
    // Straight: the middle of the fade lies halfway, the slope is constant.
    EXPECT_NEAR(gain[lookahead / 2], 0.5 * (1.0 + 0.1), 0.03);
    for (std::size_t i = 20; i + 20 < gain.size(); ++i)
        ASSERT_NEAR(gain[i + 1] - gain[i], gain[i] - gain[i - 1], 2e-4) << i;
    EXPECT_NEAR(out[0][step + lookahead + 100], 0.1, 1e-3);
    EXPECT_EQ(out[1], out[0]);
}

TEST(Compressor, EnablingLookaheadWhileRunningStartsFromSilence)
{
    CompressorFixture f;
    f.compressor.SetParameterNormalized(Compressor::kWet, 0.0f);
    f.Set({{Compressor::kLookaheadTimeMs, 2.0f}}); // 96 frames
    f.runner.Run({Signals::Constant(256, 0.5f)});
    f.Set({{Compressor::kLookaheadEnable, 1.0f}});
    const auto out = f.runner.Run({Signals::Constant(256, 0.5f)});
    EXPECT_EQ(out[0][95], 0.0f);
    EXPECT_EQ(out[0][96], 0.5f);
}

struct StereoCase
{
    const char* name;
    float stereoMode, sideChain;
    float left, right, sideLeft, sideRight;
    double leftGain, rightGain; // expected gains, threshold -20 dB, infinite ratio
};

class CompressorStereo : public ::testing::TestWithParam<StereoCase>
{
};

TEST_P(CompressorStereo, DetectorsFollowTheLinkAndTheSideChain)
{
    const auto& c = GetParam();
    CompressorFixture f;
    f.Set({{Compressor::kThreshold, -20.0f},
           {Compressor::kRatioInfinite, 1.0f},
           {Compressor::kStereoMode, c.stereoMode},
           {Compressor::kSideChain, c.sideChain}});
    const std::size_t n = 4800;
    // The side chain rides on inputs 6 and 7 of the audio context.
    std::vector<std::vector<float>> inputs(8, Signals::Silence(n));
    inputs[0] = Signals::Constant(n, c.left);
    inputs[1] = Signals::Constant(n, c.right);
    inputs[6] = Signals::Constant(n, c.sideLeft);
    inputs[7] = Signals::Constant(n, c.sideRight);
    const auto result = f.runner.Run(inputs);
    EXPECT_NEAR(result[0].back() / c.left, c.leftGain, 5e-4);
    EXPECT_NEAR(result[1].back() / c.right, c.rightGain, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Detectors, CompressorStereo,
    ::testing::Values(
        // 0 dB on the left is 20 dB over; -40 dB on the right is under
        StereoCase{"Unlinked", 0.0f, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, 0.1, 1.0},
        StereoCase{"Linked", 1.0f, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, 0.1, 0.1},
        // the side chain decides alone: loud audio, quiet key
        StereoCase{"QuietSideChain", 0.0f, 1.0f, 1.0f, 1.0f, 0.01f, 0.01f, 1.0, 1.0},
        // a stereo key gives both detectors the louder of its sides (-10 dB: gain -10 dB)
        StereoCase{"StereoSideChainUnlinked", 0.0f, 1.0f, 0.01f, 0.01f, 0.316227766f, 0.0f, 0.316227766,
                   0.316227766},
        StereoCase{"StereoSideChainLinked", 1.0f, 1.0f, 0.01f, 0.01f, 0.0f, 0.316227766f, 0.316227766,
                   0.316227766}),
    [](const auto& info) { return std::string(info.param.name); });

// A side chain switched on without its inputs falls back to the audio: no read of an absent
// channel, the same result as with the side chain off.
TEST(Compressor, SideChainWithoutItsInputsListensToTheAudio)
{
    CompressorFixture f(6);
    f.Set({{Compressor::kThreshold, -20.0f}, {Compressor::kRatioInfinite, 1.0f}, {Compressor::kSideChain, 1.0f}});
    const auto out = f.runner.Run({Signals::Constant(4800, 1.0f), Signals::Constant(4800, 0.01f)});
    EXPECT_NEAR(out[0].back(), 0.1, 1e-4);
    EXPECT_NEAR(out[1].back(), 0.01, 1e-6);
}

// Mono (stereo switch off, or no right input): channel 0 is processed and copied to output 1.
TEST(Compressor, MonoWritesTheRightOutputAsACopy)
{
    {
        CompressorFixture f;
        f.Set({{Compressor::kThreshold, -20.0f}, {Compressor::kRatioInfinite, 1.0f}, {Compressor::kConfStereo, 0.0f}});
        const auto out = f.runner.Run({Signals::Constant(4800, 1.0f), Signals::Constant(4800, 0.3f)});
        EXPECT_NEAR(out[0].back(), 0.1, 1e-4);
        EXPECT_EQ(out[1], out[0]);
    }
    {
        CompressorFixture f(1);
        f.Set({{Compressor::kThreshold, -20.0f}, {Compressor::kRatioInfinite, 1.0f}});
        const auto out = f.runner.Run({Signals::Constant(4800, 1.0f)});
        EXPECT_NEAR(out[0].back(), 0.1, 1e-4);
        EXPECT_EQ(out[1], out[0]);
    }
}

// Attack and release times: the reduction covers 1 - 1/e of a step within the set time.
TEST(Compressor, AttackAndReleaseFollowTheirTimes)
{
    CompressorFixture f;
    f.Set({{Compressor::kThreshold, -20.0f},
           {Compressor::kRatioInfinite, 1.0f},
           {Compressor::kAttack, 10.0f},
           {Compressor::kRelease, 100.0f}});
    const std::size_t up = 4800, attack = 480, release = 4800;
    std::vector<float> in(up + 48000, 0.01f);
    std::fill(in.begin() + up, in.begin() + 2 * up, 1.0f);
    const auto out = f.runner.Run({in, in});
    // 20 dB of reduction to apply: 1 - 1/e of it after the attack time
    EXPECT_NEAR(ToDb(out[0][up + attack - 1]), -20.0 * (1.0 - std::exp(-1.0)), 0.2);
    // the reduction held at the end of the loud part falls to 1/e of it after the release time
    const double held = -ToDb(out[0][2 * up - 1]);
    EXPECT_NEAR(-ToDb(out[0][2 * up + release - 1] / 0.01), held * std::exp(-1.0), 0.2);
}

} // namespace
} // namespace Quorvel::test
