// The dynamics interface: the gain stage and its switch, parameter connections, smoother members.
#include "engine/modules/LogCapture.h"
#include "engine/modules/TestDynamics.h"
#include "engine/modules/TestModules.h"
#include "engine/dsp/BlockHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::engine::test {
namespace {

constexpr unsigned kBlock = 8;
constexpr float kRate = 44100.0f;

class DynamicsTest : public testing::Test
{
protected:
    DynamicsTest() : mHarness(2, 2, kBlock)
    {
        mHarness.Fill(0, 0.8f);
        mHarness.Fill(1, -0.4f);
        mDynamics.Init(kBlock, kRate);
    }
    bool Run() { return dsp::RunModuleBlock(mDynamics, mHarness.Context()); }

    FixedGainDynamics mDynamics{"Compressor"};
    dsp::test::BlockHarness mHarness;
};

// Off, the interface multiplies the input by the gain factors that the processing wrote; on, the
// processing's output stays as written. 0.5 counts as off.
TEST_F(DynamicsTest, OnlyComputeGainSwitchesTheGainStage)
{
    struct Case
    {
        float normalized;
        float left; // output with input 0.8 and gain factor 0.5
    };
    for (const Case c : {Case{0.0f, 0.4f}, Case{0.5f, 0.4f}, Case{0.5001f, 0.5f}, Case{1.0f, 0.5f}})
    {
        mDynamics.SetParameterNormalized(0, c.normalized);
        ASSERT_TRUE(Run());
        EXPECT_FLOAT_EQ(mHarness.Out(0)[kBlock - 1], c.left) << c.normalized;
        EXPECT_FLOAT_EQ(mHarness.Out(1)[0], c.left == 0.5f ? 0.5f : -0.2f) << c.normalized;
    }
}

TEST_F(DynamicsTest, TheSwitchTakesEffectAtTheNextUpdate)
{
    ASSERT_TRUE(Run());
    ASSERT_TRUE(mDynamics.UpdateParameters(mHarness.Context()));
    mDynamics.SetParameterNormalized(0, 1.0f); // between update and process
    mDynamics.Process(mHarness.Context());
    EXPECT_FLOAT_EQ(mHarness.Out(0)[0], 0.4f);
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(mHarness.Out(0)[0], 0.5f);
}

TEST(Dynamics, OnlyTheGainChannelsAreMultiplied)
{
    FixedGainDynamics dynamics("Compressor", 2);
    dynamics.Init(kBlock, kRate);
    dsp::test::BlockHarness harness(3, 3, kBlock);
    for (unsigned c = 0; c < 3; ++c)
        harness.Fill(c, 0.8f);
    ASSERT_TRUE(dynamics.UpdateParameters(harness.Context()));
    EXPECT_TRUE(dynamics.Process(harness.Context()));
    EXPECT_FLOAT_EQ(harness.Out(1)[3], 0.4f);
    EXPECT_FLOAT_EQ(harness.Out(2)[3], 0.5f);

    // An empty block multiplies nothing, and the hook still runs.
    harness.Context().mFrameCount = 0;
    const int posts = dynamics.mPostProcesses;
    EXPECT_TRUE(dynamics.Process(harness.Context()));
    EXPECT_EQ(dynamics.mPostProcesses, posts + 1);
}

// Connections receive the plain value whenever their parameter changed, and the sample rate as
// it is at call time; after Init every connection is called once.
TEST_F(DynamicsTest, ConnectionsPushChangedPlainValues)
{
    const float expected = dsp::DynamicsTools::SmootherAR::Coefficient(0.0f, kRate);
    ASSERT_TRUE(Run());
    EXPECT_EQ(mDynamics.Level().GetAttackCoefficient(), expected); // 0 ms: follow at once

    mDynamics.SetParameterNormalized(FixedGainDynamics::kAttack, 0.1f); // 10 ms
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(mDynamics.Level().GetAttackCoefficient(), 1.0f - std::exp(-1.0f / 441.0f));

    // A later rate is seen by the next call; an unchanged parameter is not pushed again.
    mDynamics.mRate = 2.0f * kRate;
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(mDynamics.Level().GetAttackCoefficient(), 1.0f - std::exp(-1.0f / 441.0f));
    mDynamics.SetParameterValue(FixedGainDynamics::kRelease, 50.0f);
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(mDynamics.Level().GetReleaseCoefficient(), 1.0f - std::exp(-1.0f / 4410.0f));
    EXPECT_FLOAT_EQ(mDynamics.Level().GetAttackCoefficient(), 1.0f - std::exp(-1.0f / 441.0f));

    // Init marks everything changed: every connection runs again with the values held.
    mDynamics.Init(kBlock, kRate);
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(mDynamics.Level().GetReleaseCoefficient(), 1.0f - std::exp(-1.0f / 2205.0f));
}

// The two smoothers hold no parameters: flat index 0 is "ConfOnlyComputeGain", and Init and
// ResetModule clear their state.
TEST_F(DynamicsTest, SmootherMembersHaveNoParametersAndAreCleared)
{
    EXPECT_EQ(NameOf(mDynamics, 0), "Compressor_ConfOnlyComputeGain");
    EXPECT_EQ(NameOf(mDynamics, 2), "Compressor_ReleaseMs");
    {
        LogCapture log;
        EXPECT_EQ(NameOf(mDynamics, 4), "");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("paramId 4 out of bounds. Accessing 5 additional parameters but only 3 "),
                  std::string::npos);
    }
    ASSERT_TRUE(Run());
    EXPECT_GT(mDynamics.Level().GetState(), 0.0f);
    mDynamics.ResetModule(false);
    EXPECT_EQ(mDynamics.Level().GetState(), 0.0f);
    ASSERT_TRUE(Run());
    mDynamics.Init(kBlock, kRate);
    EXPECT_EQ(mDynamics.Level().GetState(), 0.0f);
    EXPECT_EQ(mDynamics.mMaxBlock, kBlock);
}

} // namespace
} // namespace Quorvel::engine::test
