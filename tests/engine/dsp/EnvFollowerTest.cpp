#include "engine/dsp/EnvFollower.h"

#include "BlockHarness.h"
#include "support/FlushDenormals.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 48;

struct FollowerRig
{
    Quorvel::test::FlushDenormals ftz;
    EnvFollower follower{"EnvFollower"};
    BlockHarness block;
    double phase = 0.0;

    explicit FollowerRig(unsigned sideChains = 0, unsigned additionalOutputs = 0)
        : block(3, 1, kBlock, sideChains, additionalOutputs)
    {
    }

    void Init() { follower.Init(kBlock, kRate); }

    // Runs blocks of a constant or sine input (amplitude, frequency 0 for DC); returns output 0.
    std::vector<float> Run(int blocks, float amplitude, double frequency = 0.0)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            for (unsigned i = 0; i < kBlock; ++i)
            {
                block.In(0)[i] = frequency == 0.0 ? amplitude : amplitude * static_cast<float>(std::sin(phase));
                block.In(1)[i] = block.In(0)[i];
                phase += 2.0 * std::numbers::pi * frequency / kRate;
            }
            RunModuleBlock(follower, block.Context());
            out.insert(out.end(), block.Out(0), block.Out(0) + kBlock);
        }
        return out;
    }
};

struct TimeCase
{
    bool attack;
    float seconds;
};

class EnvFollowerTime : public ::testing::TestWithParam<TimeCase>
{
};

} // namespace

// A step reaches about 99.3 % (1 - e^-5) of its height in the attack time, and decays to
// about 0.7 % in the release time.
TEST_P(EnvFollowerTime, CoversAbout99Point3PercentOfAStepInItsTime)
{
    const auto& c = GetParam();
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f); // peak detector
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(c.attack ? EnvFollower::kAttack : EnvFollower::kRelease, c.seconds);
    rig.Init();
    if (!c.attack)
        rig.Run(static_cast<int>(0.2f * kRate / kBlock), 0.5f); // up and settled
    const std::vector<float> out = rig.Run(static_cast<int>(c.seconds * kRate / kBlock) + 2, c.attack ? 0.5f : 0.0f);
    const std::size_t at = static_cast<std::size_t>(std::lround(c.seconds * kRate)) - 1;
    const double covered = c.attack ? out[at] / 0.5 : 1.0 - out[at] / 0.5;
    EXPECT_NEAR(covered, 1.0 - std::exp(-5.0), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Times, EnvFollowerTime,
                         ::testing::Values(TimeCase{true, 0.005f}, TimeCase{true, 0.05f}, TimeCase{true, 0.5f},
                                           TimeCase{false, 0.01f}, TimeCase{false, 0.25f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.attack ? "attack" : "release", p.seconds, "s"); });

struct RmsCase
{
    float windowMs;
    float fixedGain;
    double frequency;
};

class EnvFollowerRms : public ::testing::TestWithParam<RmsCase>
{
};

// A sine of amplitude A settles on A / sqrt(2) times the fixed gain, for any window of whole
// periods, including windows longer than the one the follower was prepared with.
TEST_P(EnvFollowerRms, SineSettlesOnItsRmsLevel)
{
    const auto& c = GetParam();
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, c.fixedGain);
    rig.follower.SetParameterValue(EnvFollower::kAttack, 0.001f);
    rig.follower.SetParameterValue(EnvFollower::kRelease, 0.001f);
    rig.Init();
    rig.Run(10, 0.0f);
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, c.windowMs);
    const std::vector<float> out = rig.Run(static_cast<int>(0.4f * kRate / kBlock), 0.8f, c.frequency);
    double sum = 0.0;
    const std::size_t tail = 4800;
    for (std::size_t i = out.size() - tail; i < out.size(); ++i)
        sum += out[i];
    EXPECT_NEAR(sum / tail, 0.8 / std::sqrt(2.0) * c.fixedGain, 2e-3 * c.fixedGain);
}

INSTANTIATE_TEST_SUITE_P(Windows, EnvFollowerRms,
                         ::testing::Values(RmsCase{10.0f, 1.0f, 500.0}, RmsCase{100.0f, 1.4142135f, 100.0},
                                           RmsCase{20.0f, 2.0f, 1000.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("window", p.windowMs, "ms_gain", p.fixedGain, "at", p.frequency, "Hz"); });

TEST(EnvFollower, WindowBelowTwoFramesIsAPeakDetector)
{
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.03f); // 1.44 frames
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kAttack, 0.001f);
    rig.follower.SetParameterValue(EnvFollower::kRelease, 5.0f);
    rig.Init();
    const std::vector<float> out = rig.Run(200, 0.8f, 200.0);
    EXPECT_NEAR(out.back(), 0.8f, 0.01f);
}

struct GateCase
{
    float thresholdDb;
    bool active;
    float level;
    bool open;
};

class EnvFollowerGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(EnvFollowerGate, PassesOnlyAboveTheThreshold)
{
    const auto& c = GetParam();
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kThreshold, c.thresholdDb);
    rig.follower.SetParameterNormalized(EnvFollower::kThresholdActive, c.active ? 1.0f : 0.0f);
    rig.Init();
    const std::vector<float> out = rig.Run(50, c.level);
    if (c.open)
        EXPECT_NEAR(out.back(), c.level, 1e-3f);
    else
        EXPECT_EQ(out.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rules, EnvFollowerGate,
                         ::testing::Values(GateCase{-20.0f, true, 0.099f, false}, GateCase{-20.0f, true, 0.101f, true},
                                           GateCase{-20.0f, false, 0.05f, true},
                                           GateCase{-120.0f, true, 1e-4f, true}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("threshold", p.thresholdDb, p.active ? "active" : "inactive", "level", p.level); });

TEST(EnvFollower, ControlRateWritesOnlyTheFirstFrameWithTheBlocksFirstEnvelope)
{
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    rig.follower.SetParameterNormalized(EnvFollower::kConfCntrlRateOutput, 1.0f);
    rig.Init();
    std::fill(rig.block.Out(0), rig.block.Out(0) + kBlock, -7.0f);
    rig.Run(1, 0.5f);
    EXPECT_EQ(rig.block.Out(0)[0], rig.follower.GetControlRateEnvelope()[0]);
    EXPECT_GT(rig.block.Out(0)[0], 0.0f);
    EXPECT_LT(rig.block.Out(0)[0], rig.follower.GetControlRateEnvelope()[kBlock - 1]);
    for (unsigned i = 1; i < kBlock; ++i)
        ASSERT_EQ(rig.block.Out(0)[i], -7.0f);
}

TEST(EnvFollower, ClipLimitsTheOutputButNotTheFollower)
{
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 4.0f);
    rig.follower.SetParameterNormalized(EnvFollower::kConfClipOutput, 1.0f);
    rig.Init();
    const std::vector<float> out = rig.Run(100, 0.5f);
    EXPECT_EQ(out.back(), 1.0f);
    EXPECT_NEAR(rig.follower.GetEnvelope(), 2.0f, 1e-3f);
}

TEST(EnvFollower, DecayBelowTheFloorBecomesExactlyZero)
{
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    rig.Init();
    rig.Run(50, 0.5f);
    const std::vector<float> out = rig.Run(200, 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(EnvFollower, SourceSelectsTheSideChainOnlyWhenThereIsOne)
{
    for (unsigned sideChains : {0u, 1u})
    {
        FollowerRig rig(sideChains);
        rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
        rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
        rig.follower.SetParameterNormalized(EnvFollower::kSource, 1.0f);
        rig.Init();
        if (sideChains)
            std::fill(rig.block.SideChain(0), rig.block.SideChain(0) + kBlock, 0.25f);
        const std::vector<float> out = rig.Run(100, 0.5f);
        EXPECT_NEAR(out.back(), sideChains ? 0.25f : 0.5f, 1e-3f) << sideChains << " side-chain inputs";
    }
}

TEST(EnvFollower, GainIsSmoothedAndFeedbacksCarryGainedInputAndEnvelope)
{
    FollowerRig rig(0, 2);
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kGain, 6.0f);
    rig.follower.SetParameterNormalized(EnvFollower::kEnableFeedbacks, 1.0f);
    rig.Init();
    rig.Run(100, 0.25f);
    EXPECT_NEAR(rig.block.Additional(0)[5], 0.25f * std::pow(10.0f, 6.0f / 20.0f), 1e-4f);
    EXPECT_EQ(rig.block.Additional(1)[5], rig.block.Out(0)[5]);

    // A gain change glides over the smoother's 10 ms instead of jumping.
    rig.follower.SetParameterValue(EnvFollower::kGain, -6.0f);
    rig.Run(1, 0.25f);
    const float first = rig.block.Additional(0)[0];
    EXPECT_GT(first, 0.25f * std::pow(10.0f, -6.0f / 20.0f) + 0.1f);
    rig.Run(20, 0.25f);
    EXPECT_NEAR(rig.block.Additional(0)[kBlock - 1], 0.25f * std::pow(10.0f, -6.0f / 20.0f), 1e-4f);
}

TEST(EnvFollower, WindowChangeRestartsDetectorAndFollower)
{
    FollowerRig rig;
    rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kAttack, 0.02f);
    rig.Init();
    rig.Run(200, 0.5f, 1000.0);
    ASSERT_NEAR(rig.follower.GetEnvelope(), 0.5f / std::sqrt(2.0f), 0.01f);
    rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 5.0f);
    const std::vector<float> out = rig.Run(1, 0.5f, 1000.0);
    // Starts again from an empty window and a zero envelope.
    EXPECT_LT(out[0], 0.01f);
    EXPECT_LT(out[kBlock - 1], 0.1f);
}

namespace {

// How the follower is brought back after playing: each must empty the RMS window, whose
// storage is cleared when the follower next runs rather than when it is sized or reset.
struct ReturnCase
{
    const char* name;
    float rate; // a new rate (SetSampleRate), or 0 for a hard reset at the same rate
};

class EnvFollowerReturn : public ::testing::TestWithParam<ReturnCase>
{
};

} // namespace

// After loud playing, the follower answers a tone exactly as a fresh one prepared the same way.
TEST_P(EnvFollowerReturn, StartsFromAnEmptyWindowAfterPlaying)
{
    const auto& c = GetParam();
    auto prepare = [](FollowerRig& rig) {
        rig.follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 10.0f);
        rig.follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
        rig.follower.SetParameterValue(EnvFollower::kAttack, 0.001f);
        rig.follower.SetParameterValue(EnvFollower::kRelease, 0.05f);
    };
    FollowerRig played;
    prepare(played);
    played.Init();
    played.Run(100, 0.9f, 440.0);
    if (c.rate > 0.0f)
        played.follower.SetSampleRate(kBlock, c.rate);
    played.follower.ResetModule(true);
    played.phase = 0.0;

    FollowerRig fresh;
    prepare(fresh);
    fresh.follower.Init(kBlock, c.rate > 0.0f ? c.rate : kRate);

    const std::vector<float> silent = played.Run(1, 0.0f);
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
    fresh.Run(1, 0.0f);
    EXPECT_EQ(played.Run(40, 0.3f, 1000.0), fresh.Run(40, 0.3f, 1000.0));
}

INSTANTIATE_TEST_SUITE_P(Returns, EnvFollowerReturn,
                         ::testing::Values(ReturnCase{"HardReset", 0.0f}, ReturnCase{"NewRate", 44100.0f},
                                           ReturnCase{"HigherRate", 96000.0f}),
                         [](const auto& info) { return std::string(info.param.name); });
