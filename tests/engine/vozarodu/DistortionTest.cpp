#include "engine/vozarodu/Distortion.h"

#include "RigTestSupport.h"
#include "engine/modules/ContainerTable.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel::VozarOduEngine {
namespace {

using test::BlockFeeder;
using test::Sine;
constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 64;
constexpr unsigned kType = Distortion::kFirstControl + Distortion::kModuleType;
constexpr unsigned kFade = Distortion::kFirstControl + Distortion::kFadeOnModuleChange;

// Full flat names: the model tree joined by "_" (each blend wrapper and its inner module carry
// the same name). The wavefolder's feedback switch keeps the name its module gives it.
std::vector<std::string> ExpectedNames()
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> models = {
        {"BitCrusher_",
         {"Wet", "Bitdepth", "Downsample", "Frequency", "StereoBC", "Aliasing", "Jitter", "JitterRate", "JitterMode",
          "Mode", "Scale", "ConfDownSample", "ConfAliasing", "ConfScale", "ConfFeedbackOn", "InGainCompensated"}},
        {"TS808_", {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"}},
        {"Wavefolder_",
         {"Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp", "ConfFeedbackOn",
          "ConfGainStagingIn", "ConfGainStagingOut"}},
        {"Waveshaper_", {"Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp"}},
        {"KelvorDisto_KelvorDisto_",
         {"HarmDistGain", "OverdriveGain", "OutputGain", "HarmDistType", "HarmDistTHDLevel", "OverdriveTHDLevel",
          "AutoComp", "ConfFeedbackOn", "ConfAutoCompAlt"}},
        {"KelvorDisto_", {"DryWet"}},
        {"TapeDisto_TapeDisto_", {"Stereo", "Drive", "OutputGain", "ConfFeedbackOn"}},
        {"TapeDisto_", {"DryWet"}},
        {"", {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange"}}};
    std::vector<std::string> names;
    for (const auto& [path, list] : models)
        for (const char* name : list)
            names.push_back(std::string("Distortion_") + path + name);
    return names;
}

TEST(DistortionTable, SixtyOneParametersNamedAlongTheModelTree)
{
    Distortion distortion;
    const std::vector<std::string> names = ExpectedNames();
    ASSERT_EQ(names.size(), 61u);
    engine::test::ExpectMatchesRow(distortion, Distortion::NumParams, distortion.GetParameterCount(), "Distortion",
                                   [&](const engine::test::TableMember& m, unsigned local) {
                                       return names.at(m.mFirst + local);
                                   });
    for (unsigned index = 0; index < names.size(); ++index)
        EXPECT_EQ(engine::test::NameOf(distortion, index), names[index]) << index;
    EXPECT_EQ(distortion.GetInputCount(), 10u);
    EXPECT_EQ(distortion.GetOutputCount(), 2u);
    // Each model sees exactly its own inputs, the first ones of the pedal's.
    const unsigned inputs[] = {10, 6, 6, 4, 5, 6};
    for (unsigned k = 0; k < 6; ++k)
    {
        EXPECT_EQ(distortion.GetAlternativeInputCount(k), inputs[k]) << k;
        for (unsigned i = 0; i < inputs[k]; ++i)
            EXPECT_EQ(distortion.AlternativeInputChannel(k, i), i);
    }
}

// The ranges and values the pedal imposes on its models: plain values after a normalized write
// through the pedal's flat index, or as built (no write).
constexpr float kNone = -1.0f;
struct SettingCase
{
    unsigned mIndex;
    float mWrite; // normalized value written, or kNone
    float mPlain;
    float mNormalized; // expected normalized value, or kNone
};

class DistortionSettings : public ::testing::TestWithParam<SettingCase>
{
};

float PlainAt(Distortion& d, unsigned index)
{
    if (index < 16)
        return d.Member<0>().GetParam(index).GetPlainValue();
    if (index < 23)
        return d.Member<1>().GetParam(index - 16).GetPlainValue();
    if (index < 35)
        return d.Member<2>().GetParam(index - 23).GetPlainValue();
    if (index < 41)
        return d.Member<3>().GetParam(index - 35).GetPlainValue();
    return d.Member<4>().GetMember().GetParam(index - 41).GetPlainValue();
}

TEST_P(DistortionSettings, ModelRecordsMapAsThePedalSetsThem)
{
    const SettingCase& c = GetParam();
    Distortion distortion;
    if (c.mWrite != kNone)
    {
        distortion.SetParameterNormalized(c.mIndex, c.mWrite);
    }
    EXPECT_NEAR(PlainAt(distortion, c.mIndex), c.mPlain, 1e-3f * std::fabs(c.mPlain) + 1e-4f);
    if (c.mNormalized != kNone)
    {
        EXPECT_FLOAT_EQ(distortion.GetParameterNormalized(c.mIndex), c.mNormalized);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistortionSettings,
    ::testing::Values(SettingCase{1, kNone, 16.0f, 0.0f}, SettingCase{1, 1.0f, 1.5f, kNone},
                      SettingCase{2, kNone, 1.0f, 0.0f}, SettingCase{2, 1.0f, 80.0f, kNone},
                      SettingCase{15, kNone, 12.0f, kNone}, SettingCase{21, kNone, -10.0f, kNone},
                      SettingCase{25, kNone, 0.0f, 0.0f}, SettingCase{25, 1.0f, 36.0f, kNone},
                      SettingCase{26, kNone, -24.0f, 0.0f}, SettingCase{26, 1.0f, 3.0f, kNone},
                      SettingCase{28, kNone, 1.0f, 1.0f}, SettingCase{35, 0.5f, 18.0f, kNone},
                      SettingCase{36, 1.0f, 3.0f, kNone}, SettingCase{39, kNone, 1.0f, 1.0f},
                      SettingCase{47, kNone, 1.0f, kNone}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("index", p.mIndex, p.mWrite == kNone ? "as_built" : "written", p.mWrite); });

// Per model: its wet control fully on and a drive setting that must leave audible distortion.
struct ModelCase
{
    const char* mName;
    unsigned mType;
    unsigned mWetIndex;
    unsigned mDriveIndex;
    float mDrive;
    unsigned mLevelIndex = 0; // an output level that starts at silence, or 0
};

class DistortionModels : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(DistortionModels, SelectedModelDistortsAudio)
{
    const ModelCase& c = GetParam();
    Distortion distortion;
    distortion.SetParameterValue(kType, static_cast<float>(c.mType));
    distortion.SetParameterNormalized(c.mWetIndex, 1.0f);
    distortion.SetParameterNormalized(c.mDriveIndex, c.mDrive);
    if (c.mLevelIndex != 0)
        distortion.SetParameterNormalized(c.mLevelIndex, 0.5f);
    BlockFeeder feeder(distortion, 10, kBlock, kRate);
    const double f = Quorvel::test::Spectrum::BinCentred(375.0, 8192, kRate);
    const auto in = Sine(f, 0.5, 16384, kRate);
    std::vector<float> left, right;
    ASSERT_TRUE(feeder.Run(in, in, left, right));
    EXPECT_EQ(distortion.GetCurrentAlternative(), c.mType);
    ASSERT_TRUE(Quorvel::test::AllFinite(left));
    ASSERT_TRUE(Quorvel::test::AllFinite(right));
    const std::vector<float> tail(left.begin() + 8192, left.end());
    EXPECT_GT(Quorvel::test::Rms(tail), 0.02);
    Quorvel::test::Spectrum spectrum(tail, kRate);
    EXPECT_GT(spectrum.Thd(f), 0.01) << "no distortion from " << c.mName;
}

INSTANTIATE_TEST_SUITE_P(All, DistortionModels,
                         ::testing::Values(ModelCase{"BitCrusher", 0, 0, 1, 0.85f}, ModelCase{"TS808", 1, 16, 17, 0.8f, 19},
                                           ModelCase{"Wavefolder", 2, 24, 25, 0.6f},
                                           ModelCase{"Waveshaper", 3, 37, 35, 0.7f},
                                           ModelCase{"KelvorDisto", 4, 50, 42, 0.8f},
                                           ModelCase{"TapeDisto", 5, 55, 52, 0.9f}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(DistortionModels, FewerThanTenInputsAreRefusedWhicheverModelRuns)
{
    for (unsigned type = 0; type < 6; ++type)
    {
        Distortion distortion;
        distortion.SetParameterValue(kType, static_cast<float>(type));
        BlockFeeder feeder(distortion, 9, kBlock, kRate);
        EXPECT_FALSE(feeder.RunBlock()) << type;
    }
}

// A type value beyond the models selects the nearest one; the pedal never falls silent.
TEST(DistortionSelector, TypeValuesAreClampedToTheModels)
{
    const struct
    {
        float mValue;
        uint64_t mExpected;
    } cases[] = {{9.0f, 5}, {-3.0f, 0}, {2.6f, 3}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        Distortion distortion;
        distortion.SetParameterValue(kType, c.mValue);
        BlockFeeder feeder(distortion, 10, kBlock, kRate);
        const auto in = Sine(300.0, 0.5, 4800, kRate);
        std::vector<float> left, right;
        EXPECT_TRUE(feeder.Run(in, in, left, right));
        EXPECT_EQ(distortion.GetCurrentAlternative(), c.mExpected);
        EXPECT_GT(Quorvel::test::Rms(left, 2400), 0.02);
    }
}

TEST(DistortionMono, AbsentSecondInputIsDistortedAsChannelZero)
{
    const auto in = Sine(220.0, 0.5, 9600, kRate);
    for (unsigned type = 0; type < 6; ++type)
    {
        SCOPED_TRACE(type);
        Distortion stereo;
        stereo.SetParameterValue(kType, static_cast<float>(type));
        BlockFeeder stereoFeeder(stereo, 10, kBlock, kRate);
        std::vector<float> refLeft, refRight;
        stereoFeeder.Run(in, in, refLeft, refRight);

        Distortion mono;
        mono.SetParameterValue(kType, static_cast<float>(type));
        BlockFeeder monoFeeder(mono, 10, kBlock, kRate);
        monoFeeder.SetMono(true);
        std::vector<float> left, right;
        EXPECT_TRUE(monoFeeder.Run(in, std::vector<float>(in.size(), 0.0f), left, right));
        EXPECT_EQ(left, refLeft);
        EXPECT_EQ(right, refRight);
    }
}

// Largest step between neighbouring samples within [begin, end).
double LargestStep(const std::vector<float>& s, std::size_t begin, std::size_t end)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(s[i] - s[i - 1])));
    return largest;
}

// Switching from the overdrive to the tape model mid-note: with the fade on, no step larger than
// the steady signal's own appears around the switch, and the level dips through the fade.
TEST(DistortionSwitch, ModelChangeFadesWithoutAClick)
{
    auto render = [](bool fade, std::vector<float>& out) {
        Distortion distortion;
        distortion.SetParameterValue(kType, 1.0f);
        distortion.SetParameterValue(kFade, fade ? 1.0f : 0.0f);
        distortion.SetParameterNormalized(16, 1.0f);
        distortion.SetParameterNormalized(19, 0.5f);
        distortion.SetParameterNormalized(55, 1.0f);
        BlockFeeder feeder(distortion, 10, kBlock, kRate);
        // 151.25 Hz is at its crest at the switch (0.2 s), where a hard cut between two
        // differently voiced models jumps.
        const auto in = Sine(151.25, 0.6, 19200, kRate);
        std::vector<float> left(in.begin(), in.begin() + 9600), right;
        std::vector<float> first, second, r;
        feeder.Run(left, left, first, r);
        distortion.SetParameterValue(kType, 5.0f);
        std::vector<float> rest(in.begin() + 9600, in.end());
        feeder.Run(rest, rest, second, r);
        out = first;
        out.insert(out.end(), second.begin(), second.end());
        return distortion.GetCurrentAlternative();
    };
    std::vector<float> faded, cut;
    EXPECT_EQ(render(true, faded), 5u);
    EXPECT_EQ(render(false, cut), 5u);
    ASSERT_TRUE(Quorvel::test::AllFinite(faded));
    const std::size_t at = 9600;
    const double steady = std::max(LargestStep(faded, 4800, at), LargestStep(faded, at + 4800, faded.size()));
    const double around = LargestStep(faded, at - 64, at + 4800);
    EXPECT_LE(around, steady * 1.1) << "steady " << steady << " around the switch " << around;
    // The fade really happened: 25 ms out then in dips the level right after the switch.
    EXPECT_LT(Quorvel::test::Rms(faded, at, 1200), 0.8 * Quorvel::test::Rms(faded, at + 4800, 1200));
    // Without the fade the models meet with a step (the measurement can see a click).
    EXPECT_GT(LargestStep(cut, at - 64, at + 64), steady * 1.1);
}

TEST(DistortionRealTime, ProcessingAndModelChangesAllocateNothing)
{
    Distortion distortion;
    BlockFeeder feeder(distortion, 10, kBlock, kRate);
    const auto in = Sine(500.0, 0.7, kBlock, kRate);
    Quorvel::test::AllocationCounter counter;
    for (unsigned block = 0; block < 1200; ++block)
    {
        std::copy(in.begin(), in.end(), feeder.Input(0));
        std::copy(in.begin(), in.end(), feeder.Input(1));
        if (block % 30 == 0)
            distortion.SetParameterValue(kType, static_cast<float>((block / 30) % 7)); // 6: clamped
        if (block % 100 == 0)
            distortion.SetParameterValue(kFade, static_cast<float>((block / 100) % 2));
        if (block % 70 == 0)
        {
            distortion.SetParameterValue(Distortion::kFirstControl + Distortion::kBypass, static_cast<float>((block / 70) % 2));
            distortion.SetParameterNormalized(25, static_cast<float>(block % 7) / 7.0f);
            distortion.SetParameterNormalized(1, static_cast<float>(block % 5) / 5.0f);
        }
        feeder.RunBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
