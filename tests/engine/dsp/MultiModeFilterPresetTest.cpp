#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"

#include "BlockHarness.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;
using Quorvel::dsp::test::MagnitudeDb;
using Preset = MultiModeFilterPresetChromaryFilter;

namespace {

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

std::string NameOf(Preset& preset, unsigned id, unsigned capacity = 256)
{
    std::vector<char> text(capacity);
    ParamNameBuffer name(text.data(), capacity);
    preset.GetParameterName(id, name);
    return std::string(name.View());
}

int InternalModeFor(float presetMode)
{
    Preset preset("InputLPF");
    preset.SetParameterValue(Preset::kMode, presetMode);
    preset.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    RunModuleBlock(preset, block.Context());
    return preset.GetFilter().GetInternalMode();
}

} // namespace

TEST(MultiModeFilterPreset, ModeValuesSelectTheirInternalModes)
{
    const int expected[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 8};
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(InternalModeFor(static_cast<float>(m)), expected[m]) << "preset mode " << m;
}

TEST(MultiModeFilterPreset, ParametersAreNamedAlongThePath)
{
    Preset preset("InputHPF");
    EXPECT_EQ(NameOf(preset, MultiModeFilter::kFreq), "InputHPF_MultiModeFilter_Freq");
    EXPECT_EQ(NameOf(preset, Preset::kGaindB), "InputHPF_GaindB");
    EXPECT_EQ(NameOf(preset, Preset::kFMAmount), "InputHPF_FMAmount");
    EXPECT_EQ(NameOf(preset, Preset::kFMAmount + 1), ""); // out of range: untouched (and logged)
    EXPECT_EQ(NameOf(preset, MultiModeFilter::kQ, 12), "InputHPF_Mu");
}

TEST(MultiModeFilterPreset, OwnParametersForwardTheirNormalizedValue)
{
    Preset preset("MultiModeBiquad");
    preset.SetParameterNormalized(Preset::kFreq, 0.3f);
    EXPECT_EQ(preset.GetParameterNormalized(MultiModeFilter::kFreq), 0.3f);
    preset.SetParameterValue(Preset::kQ, 15.0f);
    EXPECT_EQ(preset.GetParameterNormalized(MultiModeFilter::kQ), 1.0f);
    preset.SetParameterValue(Preset::kGaindB, 7.5f);
    EXPECT_FLOAT_EQ(preset.GetFilter().GetParameterValue(MultiModeFilter::kGain), 7.5f);
    preset.SetParameterNormalized(Preset::kStereo, 1.0f);
    EXPECT_EQ(preset.GetParameterNormalized(MultiModeFilter::kStereo), 1.0f);
    // Ids past the own parameters change nothing.
    EXPECT_TRUE(preset.SetParameterNormalized(Preset::NumParams, 0.5f));
    EXPECT_EQ(preset.GetParameterNormalized(Preset::NumParams), 0.0f);
    // Child ids reach the filter directly.
    preset.SetParameterNormalized(MultiModeFilter::kConfBypassOnOpen, 1.0f);
    EXPECT_EQ(preset.GetFilter().GetParameterNormalized(MultiModeFilter::kConfBypassOnOpen), 1.0f);
}

TEST(MultiModeFilterPreset, LowPassAtItsCutoffIsThreeDecibelsDown)
{
    Quorvel::test::FlushDenormals ftz;
    Preset preset("InputLPF");
    preset.SetParameterValue(Preset::kMode, 1.0f);
    preset.SetParameterValue(Preset::kFreq, 2000.0f);
    preset.SetParameterValue(Preset::kQ, 0.70710677f);
    preset.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    std::vector<float> response;
    for (int b = 0; b < 300; ++b)
    {
        block.In(0)[0] = b == 100 ? 1.0f : 0.0f;
        RunModuleBlock(preset, block.Context());
        if (b >= 100)
            response.insert(response.end(), block.Out(0), block.Out(0) + kBlock);
    }
    // Level compensation at Q 0.707: a quarter of the way from 0 dB (Q 0.5) to -1 dB (Q 1.25).
    EXPECT_NEAR(MagnitudeDb(response, 2000.0, kRate), -3.01 - 0.276, 0.02);
}

// Container input 2 modulates the cutoff (filter input 3); an input beyond the container's
// input count reaches the filter as absent.
TEST(MultiModeFilterPreset, RoutesModulationInputsToTheFilter)
{
    for (unsigned inputs : {7u, 2u})
    {
        Preset preset("Phaser");
        preset.SetParameterValue(Preset::kMode, 1.0f);
        preset.SetParameterValue(Preset::kFreq, 1000.0f);
        preset.Init(kBlock, kRate);
        BlockHarness block(7, 2, kBlock);
        block.Fill(2, 0.1f);
        block.SetActive(2, true);
        block.Context().mInputCount = inputs;
        for (int b = 0; b < 100; ++b)
            RunModuleBlock(preset, block.Context());
        // The filter's "Freq" at 1000 Hz, its normalized value raised by the modulation.
        ModuleParam freq = ModuleParam::WithMapping("Freq", 4, false, 20.0f, 20000.0f, 6.0f, 0.5f);
        freq.SetPlainValue(1000.0f);
        freq.SetNormalizedValue(freq.GetNormalizedValue() + 0.1f);
        const float expected = inputs == 7 ? freq.GetPlainValue() : 1000.0f;
        EXPECT_NEAR(preset.GetFilter().GetCutoff(), expected, 0.05f) << inputs << " inputs";
    }
}
