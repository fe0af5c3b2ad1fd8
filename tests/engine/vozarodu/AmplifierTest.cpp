#include "engine/vozarodu/Amplifier.h"

#include "RigTestSupport.h"
#include "engine/modules/ContainerTable.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel::VozarOduEngine {
namespace {

using test::BlockFeeder;
using test::Sine;
using Twin = dsp::FenderTwin;
using Leslie = dsp::LeslieSpeaker;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;
// 25 ms at 44.1 kHz, rounded up to whole blocks.
constexpr unsigned kFadeBlocks = (1103 + kBlock - 1) / kBlock;

TEST(AmplifierTable, FlatIndicesAndNames)
{
    Amplifier amp;
    engine::test::ExpectMatchesRow(amp, Amplifier::NumParams, amp.GetParameterCount(), "Amplifier");
    EXPECT_EQ(amp.GetInputCount(), 2u);
    EXPECT_EQ(amp.GetOutputCount(), 2u);
    const std::vector<std::pair<unsigned, std::string>> names = {
        {0, "Amplifier_PassThrough_Dummy"},
        {1, "Amplifier_FenderTwin_Bass"},
        {4, "Amplifier_FenderTwin_Volume"},
        {10, "Amplifier_FenderTwin_MasterVolume"},
        {11, "Amplifier_FenderTwin_OnAxis"},
        {12, "Amplifier_LeslieSpeaker_SlowFast"},
        {25, "Amplifier_LeslieSpeaker_DrumRotorMode"},
        {43, "Amplifier_LeslieSpeaker_MainGaindB"},
        {44, "Amplifier_ModuleType"},
        {45, "Amplifier_Bypass"},
        {46, "Amplifier_CopyOnBypass"},
        {47, "Amplifier_CrossfadeOnBypass"},
        {48, "Amplifier_FadeOnModuleChange"},
        {49, "Amplifier_FenderTwin_CompensatedDrive"},
        {50, "Amplifier_TargetModuleType"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(engine::test::NameOf(amp, index), name) << index;
}

TEST(AmplifierTable, ConstructorDefaults)
{
    Amplifier amp;
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kModuleType), 0.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kBypass), 0.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kCopyOnBypass), 1.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kCrossfadeOnBypass), 1.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kFadeOnModuleChange), 0.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kCompensatedDrive), 0.0f);
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kTargetModuleType), 0.0f);
    EXPECT_FLOAT_EQ(amp.GetLeslieSpeaker().GetParameterValue(Leslie::kDrumRotorMode), 2.0f);
    EXPECT_NEAR(amp.GetFenderTwin().GetParameterValue(Twin::kVolume), 0.01f, 1e-5f);
}

// The one drive knob moves the combo's input volume up and its master volume down.
struct DriveCase
{
    float mDrive;
    float mVolume;
    float mMasterVolume;
};

class AmplifierDrive : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P(AmplifierDrive, SetsVolumeAndMasterVolumeTogether)
{
    const DriveCase& c = GetParam();
    Amplifier amp;
    amp.SetParameterNormalized(Amplifier::kCompensatedDrive, c.mDrive);
    AmplifierTwin& twin = amp.GetFenderTwin();
    EXPECT_NEAR(twin.GetParameterValue(Twin::kVolume), c.mVolume, 1e-4f);
    EXPECT_NEAR(twin.GetParameterValue(Twin::kMasterVolume), c.mMasterVolume, 1e-4f);
    EXPECT_FLOAT_EQ(amp.GetParameterNormalized(Amplifier::kTwinOffset + Twin::kVolume), c.mDrive);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmplifierDrive,
                         ::testing::Values(DriveCase{0.0f, 0.01f, 2.0f}, DriveCase{1.0f, 0.5f, 0.1f},
                                           DriveCase{0.5f, 0.01f + 0.49f * (std::exp(2.0f) - 1.0f) / (std::exp(4.0f) - 1.0f), 1.05f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("drive", p.mDrive, "volume", p.mVolume, "master", p.mMasterVolume); });

TEST(AmplifierDrive, VolumeRisesAndMasterFallsMonotonically)
{
    Amplifier amp;
    AmplifierTwin& twin = amp.GetFenderTwin();
    float lastVolume = -1.0f;
    float lastMaster = 3.0f;
    for (int step = 0; step <= 20; ++step)
    {
        amp.SetParameterNormalized(Amplifier::kCompensatedDrive, static_cast<float>(step) / 20.0f);
        const float volume = twin.GetParameterValue(Twin::kVolume);
        const float master = twin.GetParameterValue(Twin::kMasterVolume);
        EXPECT_GT(volume, lastVolume) << step;
        EXPECT_LT(master, lastMaster) << step;
        lastVolume = volume;
        lastMaster = master;
    }
}

// Selector values outside the three types name the nearest type.
struct SelectorCase
{
    bool mPlain;
    float mValue;
    float mExpectedPlain;
};

class AmplifierSelectors : public ::testing::TestWithParam<SelectorCase>
{
};

TEST_P(AmplifierSelectors, AreClampedToTheTypes)
{
    const SelectorCase& c = GetParam();
    for (unsigned index : {Amplifier::kModuleType, Amplifier::kTargetModuleType})
    {
        Amplifier amp;
        BlockFeeder feeder(amp, 2, kBlock, kRate);
        // The first block after Init copies "TargetModuleType" over "ModuleType".
        if (index == Amplifier::kModuleType)
        {
            EXPECT_TRUE(feeder.RunBlock());
        }
        if (c.mPlain)
            amp.SetParameterValue(index, c.mValue);
        else
            amp.SetParameterNormalized(index, c.mValue);
        EXPECT_TRUE(feeder.RunBlock());
        const float normalized = amp.GetParameterNormalized(index);
        EXPECT_GE(normalized, 0.0f) << index;
        EXPECT_LE(normalized, 1.0f) << index;
        EXPECT_EQ(amp.GetCurrentAlternative(), static_cast<uint64_t>(c.mExpectedPlain)) << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AmplifierSelectors,
                         ::testing::Values(SelectorCase{true, 7.0f, 2.0f}, SelectorCase{true, -3.0f, 0.0f},
                                           SelectorCase{true, std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                           SelectorCase{true, 1.6f, 1.0f}, SelectorCase{false, 5.0f, 2.0f},
                                           SelectorCase{false, -0.5f, 0.0f},
                                           SelectorCase{false, std::numeric_limits<float>::quiet_NaN(), 0.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.mPlain ? "plain" : "normalized", p.mValue); });

class AmplifierFade : public ::testing::Test
{
protected:
    AmplifierFade() : feeder(amp, 2, kBlock, kRate), sine(Sine(110.0, 0.5, kBlock * 4000, kRate)) {}

    // Runs `blocks` blocks of the sine, continuing where the last call stopped.
    void Run(unsigned blocks)
    {
        for (unsigned b = 0; b < blocks; ++b, position += kBlock)
        {
            std::copy_n(sine.begin() + position, kBlock, feeder.Input(0));
            std::copy_n(sine.begin() + position, kBlock, feeder.Input(1));
            ASSERT_TRUE(feeder.RunBlock());
            out.insert(out.end(), feeder.Output(0), feeder.Output(0) + kBlock);
            gains.push_back(amp.GetTypeFadeGain());
            types.push_back(amp.GetCurrentAlternative());
        }
    }

    // Largest second difference of the output from `start` on: a step or a kink shows as a
    // spike far above what a 110 Hz sine or a 25 ms ramp gives.
    float PeakSecondDifference(std::size_t start, std::size_t end) const
    {
        float peak = 0.0f;
        for (std::size_t i = std::max<std::size_t>(start, 2); i < end; ++i)
            peak = std::max(peak, std::fabs(out[i] - 2.0f * out[i - 1] + out[i - 2]));
        return peak;
    }

    Amplifier amp;
    BlockFeeder feeder;
    std::vector<float> sine;
    std::size_t position = 0;
    std::vector<float> out;
    std::vector<float> gains;
    std::vector<uint64_t> types;
};

TEST_F(AmplifierFade, FirstBlockAfterInitAppliesTheTargetWithoutFade)
{
    amp.SetParameterValue(Amplifier::kTargetModuleType, 2.0f);
    Run(1);
    EXPECT_EQ(types[0], 2u);
    EXPECT_EQ(gains[0], 1.0f);
}

TEST_F(AmplifierFade, TypeChangeFadesOutSwitchesAtSilenceAndFadesIn)
{
    Run(10);
    amp.SetParameterValue(Amplifier::kTargetModuleType, 2.0f);
    Run(3 * kFadeBlocks);
    // The old type keeps running while it fades to silence.
    const auto switchBlock = static_cast<std::size_t>(std::find(types.begin(), types.end(), 2u) - types.begin());
    EXPECT_EQ(switchBlock, 10u + kFadeBlocks);
    EXPECT_EQ(gains[switchBlock - 1], 0.0f);
    for (std::size_t b = 11; b < switchBlock; ++b)
        EXPECT_LT(gains[b], gains[b - 1]) << b;
    EXPECT_LE(std::fabs(out[(switchBlock - 1) * kBlock + kBlock - 1]), 1e-6f);
    // Back at full gain 25 ms after the switch.
    EXPECT_EQ(gains[switchBlock + kFadeBlocks], 1.0f);
    EXPECT_LT(gains[switchBlock], 0.1f);
}

TEST_F(AmplifierFade, SameTypeRequestedAgainChangesNothing)
{
    Run(5);
    amp.SetParameterValue(Amplifier::kTargetModuleType, 0.0f);
    Run(5);
    for (float gain : gains)
        EXPECT_EQ(gain, 1.0f);
}

TEST_F(AmplifierFade, RequestDuringFadeInFadesOutFromTheCurrentGain)
{
    Run(2);
    amp.SetParameterValue(Amplifier::kTargetModuleType, 2.0f);
    Run(kFadeBlocks + 1 + 5); // switched, five blocks into the fade-in
    const float reached = gains.back();
    ASSERT_GT(reached, 0.1f);
    ASSERT_LT(reached, 0.5f);
    amp.SetParameterValue(Amplifier::kTargetModuleType, 1.0f);
    Run(1);
    EXPECT_LT(gains.back(), reached);
    EXPECT_GT(gains.back(), reached - 0.05f);
    EXPECT_EQ(types.back(), 2u);
}

// What the host sees of the slot's type is "ModuleType" as well as the request: a type written
// there before the first block (a preset, a render's starting values) must not be undone by the
// first block's copy of the older request, and later requests start from it.
struct ModuleTypeCase
{
    const char* name;
    float type;
    bool normalized;
};

class AmplifierModuleType : public ::testing::TestWithParam<ModuleTypeCase>
{
};

TEST_P(AmplifierModuleType, WrittenBeforeTheFirstBlockSelectsTheType)
{
    const ModuleTypeCase& c = GetParam();
    Amplifier amp;
    BlockFeeder feeder(amp, 2, kBlock, kRate);
    if (c.normalized)
        amp.SetParameterNormalized(Amplifier::kModuleType, c.type / 2.0f);
    else
        amp.SetParameterValue(Amplifier::kModuleType, c.type);
    ASSERT_TRUE(feeder.RunBlock());
    EXPECT_EQ(amp.GetCurrentAlternative(), static_cast<uint64_t>(c.type));
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kTargetModuleType), c.type / 2.0f);
    EXPECT_EQ(amp.GetTypeFadeGain(), 1.0f) << "an applied selection does not fade";
    for (int b = 0; b < 3 * static_cast<int>(kFadeBlocks); ++b)
        ASSERT_TRUE(feeder.RunBlock());
    EXPECT_EQ(amp.GetCurrentAlternative(), static_cast<uint64_t>(c.type)) << "no request pulls it back";
    EXPECT_EQ(amp.GetTypeFadeTarget(), 1.0f);

    // A later request still fades from the selected type to the requested one.
    const float other = c.type == 2.0f ? 0.0f : c.type + 1.0f;
    amp.SetParameterValue(Amplifier::kTargetModuleType, other);
    ASSERT_TRUE(feeder.RunBlock());
    EXPECT_EQ(amp.GetCurrentAlternative(), static_cast<uint64_t>(c.type));
    EXPECT_LT(amp.GetTypeFadeGain(), 1.0f);
    for (int b = 0; b < 3 * static_cast<int>(kFadeBlocks); ++b)
        ASSERT_TRUE(feeder.RunBlock());
    EXPECT_EQ(amp.GetCurrentAlternative(), static_cast<uint64_t>(other));
    EXPECT_EQ(amp.GetParameterNormalized(Amplifier::kModuleType), other / 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Types, AmplifierModuleType,
                         ::testing::Values(ModuleTypeCase{"PassThroughByPlainValue", 0.0f, false},
                                           ModuleTypeCase{"ValveComboByPlainValue", 1.0f, false},
                                           ModuleTypeCase{"RotarySpeakerByPlainValue", 2.0f, false},
                                           ModuleTypeCase{"ValveComboByNormalizedValue", 1.0f, true},
                                           ModuleTypeCase{"RotarySpeakerByNormalizedValue", 2.0f, true}),
                         [](const ::testing::TestParamInfo<ModuleTypeCase>& info) { return std::string(info.param.name); });

// The click of a switch: the faded switch stays near the sine's own curvature while a direct
// change of "ModuleType" steps from the dry sine to the speaker's output.
TEST_F(AmplifierFade, FadedSwitchHasNoClickUnlikeAnUnfadedOne)
{
    amp.SetParameterNormalized(Amplifier::kLeslieOffset + Leslie::kDryWet, 1.0f);
    Run(20);
    const float steady = PeakSecondDifference(0, out.size());
    amp.SetParameterValue(Amplifier::kTargetModuleType, 2.0f);
    const std::size_t start = out.size();
    Run(3 * kFadeBlocks);
    const float faded = PeakSecondDifference(start, out.size());

    Amplifier direct;
    BlockFeeder directFeeder(direct, 2, kBlock, kRate);
    direct.SetParameterNormalized(Amplifier::kLeslieOffset + Leslie::kDryWet, 1.0f);
    std::vector<float> directOut;
    std::size_t at = 0;
    for (unsigned b = 0; b < 20 + 3 * kFadeBlocks; ++b, at += kBlock)
    {
        if (b == 20)
            direct.SetParameterValue(Amplifier::kModuleType, 2.0f);
        std::copy_n(sine.begin() + at, kBlock, directFeeder.Input(0));
        std::copy_n(sine.begin() + at, kBlock, directFeeder.Input(1));
        ASSERT_TRUE(directFeeder.RunBlock());
        directOut.insert(directOut.end(), directFeeder.Output(0), directFeeder.Output(0) + kBlock);
    }
    float unfaded = 0.0f;
    for (std::size_t i = 20 * kBlock; i < directOut.size(); ++i)
        unfaded = std::max(unfaded, std::fabs(directOut[i] - 2.0f * directOut[i - 1] + directOut[i - 2]));

    // Measured: the sine alone about 1.2e-4, the faded switch about 3e-3 (the speaker's own
    // modulation), the direct one about 0.5 (a step).
    EXPECT_GT(unfaded, 20.0f * faded) << "steady " << steady;
    EXPECT_LT(faded, 0.02f);
}

TEST(AmplifierChannels, MonoFeedPlaysChannelZeroOnBothSides)
{
    for (float type : {0.0f, 1.0f, 2.0f})
    {
        Amplifier amp;
        BlockFeeder feeder(amp, 2, kBlock, kRate);
        feeder.SetMono(true);
        amp.SetParameterValue(Amplifier::kTargetModuleType, type);
        amp.SetParameterNormalized(Amplifier::kCompensatedDrive, 0.8f);
        amp.SetParameterNormalized(Amplifier::kLeslieOffset + Leslie::kDryWet, 1.0f);
        const auto in = Sine(220.0, 0.3, kBlock * 50, kRate);
        std::vector<float> left, right;
        ASSERT_TRUE(feeder.Run(in, in, left, right));
        double energyLeft = 0.0;
        double energyRight = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
            energyLeft += static_cast<double>(left[i]) * left[i];
            energyRight += static_cast<double>(right[i]) * right[i];
        }
        // The right side carries the same signal as the left one, not silence.
        EXPECT_GT(energyLeft, 1e-5) << type;
        EXPECT_GT(energyRight, 0.5 * energyLeft) << type;
        EXPECT_LT(energyRight, 2.0 * energyLeft) << type;
        if (type == 0.0f)
        {
            EXPECT_EQ(left, right);
        }
    }
}

TEST(PassThroughChannels, CopiesWhatTheContextCarries)
{
    PassThrough pass;
    pass.Init(8, kRate);
    alignas(16) float in0[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    alignas(16) float in1[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
    alignas(16) float out0[8] = {};
    alignas(16) float out1[8] = {};
    const float* inputs[2] = {in0, in1};
    float* outputs[2] = {out0, out1};
    dsp::ModuleProcessContext context;
    context.mInputs = inputs;
    context.mOutputs = outputs;
    context.mFrameCount = 8;

    struct Case
    {
        unsigned mInputs, mOutputs;
        bool mRightPresent;
        float mExpectedRight0; // out1[0] after the block (it starts at 99)
    };
    for (const Case& c : {Case{2, 2, true, -1.0f}, Case{2, 2, false, 1.0f}, Case{1, 2, true, 1.0f},
                          Case{2, 1, true, 99.0f}})
    {
        std::fill(out0, out0 + 8, 99.0f);
        std::fill(out1, out1 + 8, 99.0f);
        inputs[1] = c.mRightPresent ? in1 : nullptr;
        context.mInputCount = c.mInputs;
        context.mOutputCount = c.mOutputs;
        EXPECT_TRUE(pass.UpdateParameters(context));
        EXPECT_TRUE(pass.Process(context));
        EXPECT_EQ(out0[7], 8.0f);
        EXPECT_EQ(out1[0], c.mExpectedRight0) << c.mInputs << c.mOutputs << c.mRightPresent;
    }
}

TEST(AmplifierRealTime, ProcessingAndTypeChangesAllocateNothing)
{
    Amplifier amp;
    BlockFeeder feeder(amp, 2, kBlock, kRate);
    const auto in = Sine(300.0, 0.5, kBlock, kRate);
    Quorvel::test::AllocationCounter counter;
    for (unsigned block = 0; block < 600; ++block)
    {
        std::copy(in.begin(), in.end(), feeder.Input(0));
        std::copy(in.begin(), in.end(), feeder.Input(1));
        if (block % 60 == 0)
            amp.SetParameterValue(Amplifier::kTargetModuleType, static_cast<float>((block / 60) % 3));
        if (block % 45 == 0)
            amp.SetParameterNormalized(Amplifier::kCompensatedDrive, static_cast<float>(block % 90) / 90.0f);
        if (block == 500)
            amp.SetParameterValue(Amplifier::kModuleType, 0.0f);
        if (block == 550)
            amp.SetParameterValue(Amplifier::kBypass, 1.0f);
        feeder.RunBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
