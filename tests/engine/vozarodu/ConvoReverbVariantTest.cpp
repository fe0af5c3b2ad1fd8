#include "ReverbRender.h"
#include "engine/vozarodu/ConvoReverbVariant.h"
#include "engine/vozarodu/ImpulseBankFigures.h"
#include "engine/vozarodu/ImpulseBanks.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Quorvel::test {
namespace {

using VozarOduEngine::ConvoReverbVariant;
using Wrapper = ConvoReverbVariant::Wrapper;
using dsp::ConvolutionReverb;
namespace Figures = VozarOduEngine::ImpulseBankFigures;

std::string Name(ConvoReverbVariant& slot, unsigned index)
{
    char text[160];
    dsp::ParamNameBuffer buffer(text, sizeof text);
    slot.GetParameterName(index, buffer);
    return std::string(buffer.View());
}

bool AllFiniteAndAudible(const std::vector<std::vector<float>>& out)
{
    double energy = 0.0;
    for (const auto& channel : out)
        for (float x : channel)
        {
            if (!std::isfinite(x))
                return false;
            energy += static_cast<double>(x) * x;
        }
    return energy > 1e-6;
}

unsigned Offset(unsigned type)
{
    return type == 0 ? ConvoReverbVariant::kLegacyOffset : ConvoReverbVariant::kReverbOffset;
}

// The type's wrapper fully wet, with the impulse at its natural speed and decay.
std::unique_ptr<ConvoReverbVariant> WetSlot(unsigned type, unsigned entry, float decay = 1.0f)
{
    auto slot = std::make_unique<ConvoReverbVariant>();
    const unsigned o = Offset(type);
    slot->SetParameterValue(ConvoReverbVariant::kModuleType, static_cast<float>(type));
    slot->SetParameterValue(o + Wrapper::kDryWet, 1.0f);
    slot->SetParameterValue(o + ConvolutionReverb::kStretch, 1.0f);
    slot->SetParameterValue(o + ConvolutionReverb::kDecay, decay);
    slot->SetParameterValue(o + ConvolutionReverb::kPreDelayMs, 0.0f);
    slot->SetParameterValue(o + Wrapper::kImpulse, static_cast<float>(entry));
    return slot;
}

TEST(ConvoReverbVariant, ParameterTableComposesBothWrappersAndTheVariantControls)
{
    ConvoReverbVariant slot;
    EXPECT_EQ(slot.GetParameterCount(), 117u);
    const std::pair<unsigned, const char*> names[] = {
        {0, "ConvoReverbVariant_LegacyReverb_Wet"},
        {3, "ConvoReverbVariant_LegacyReverb_Decay"},
        {22, "ConvoReverbVariant_LegacyReverb_InputLPF_Mode"},
        {41, "ConvoReverbVariant_LegacyReverb_InputHPF_Freq"},
        {47, "ConvoReverbVariant_LegacyReverb_DryWet_Internal"},
        {55, "ConvoReverbVariant_LegacyReverb_Impulse"},
        {56, "ConvoReverbVariant_Reverb_Wet"},
        {111, "ConvoReverbVariant_Reverb_Impulse"},
        {112, "ConvoReverbVariant_ModuleType"},
        {113, "ConvoReverbVariant_Bypass"},
        {114, "ConvoReverbVariant_CopyOnBypass"},
        {115, "ConvoReverbVariant_CrossfadeOnBypass"},
        {116, "ConvoReverbVariant_FadeOnModuleChange"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(Name(slot, index), name) << index;

    EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::kModuleType), 0.0f);
    EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::kCopyOnBypass), 1.0f);
    EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::kCrossfadeOnBypass), 1.0f);
    EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::kFadeOnModuleChange), 0.0f);

    // Only the modern bank's reverb is re-ranged; its records start at their minimum.
    auto& modern = slot.Modern().Reverb();
    EXPECT_EQ(modern.GetParameterValue(ConvolutionReverb::kDecay), 0.0f);
    EXPECT_EQ(modern.GetParameterValue(ConvolutionReverb::kStretch), 0.5f);
    EXPECT_EQ(modern.GetParameterValue(ConvolutionReverb::kPreDelayMs), 0.0f);
    EXPECT_EQ(modern.GetParameterValue(ConvolutionReverb::kImpulseUpdateBehaviour), 1.0f);
    EXPECT_EQ(modern.GetParam(ConvolutionReverb::kStretch).GetHigh(), 1.5f);
    EXPECT_EQ(modern.GetParam(ConvolutionReverb::kPreDelayMs).GetHigh(), 200.0f);
    auto& legacy = slot.Legacy().Reverb();
    EXPECT_EQ(legacy.GetParam(ConvolutionReverb::kStretch).GetHigh(), 2.0f);
    EXPECT_EQ(legacy.GetParameterValue(ConvolutionReverb::kImpulseUpdateBehaviour), 0.0f);

    // The impulse selectors step over their banks: normalized 1 is the last entry.
    slot.SetParameterNormalized(Offset(0) + Wrapper::kImpulse, 1.0f);
    slot.SetParameterNormalized(Offset(1) + Wrapper::kImpulse, 1.0f);
    EXPECT_EQ(slot.Legacy().GetImpulseIndex(), 11.0f);
    EXPECT_EQ(slot.Modern().GetImpulseIndex(), 12.0f);
}

TEST(ConvoReverbVariant, SelectorsOutsideTheirRangeNameTheNearestEntry)
{
    struct Case
    {
        unsigned index;
        float value;
        float expected;
    };
    const Case cases[] = {
        {ConvoReverbVariant::kModuleType, 7.0f, 1.0f},   {ConvoReverbVariant::kModuleType, -2.0f, 0.0f},
        {ConvoReverbVariant::kModuleType, NAN, 0.0f},    {Offset(0) + Wrapper::kImpulse, 40.0f, 11.0f},
        {Offset(1) + Wrapper::kImpulse, 13.0f, 12.0f},   {Offset(1) + Wrapper::kImpulse, -1.0f, 0.0f},
        {Offset(1) + Wrapper::kImpulse, 4.7f, 4.0f},
    };
    for (const Case& c : cases)
    {
        ConvoReverbVariant slot;
        slot.SetParameterValue(c.index, c.value);
        const float read = c.index == ConvoReverbVariant::kModuleType
                               ? slot.GetParameterNormalized(c.index) // two steps: normalized = plain
                               : (c.index < ConvoReverbVariant::kReverbOffset ? slot.Legacy() : slot.Modern())
                                     .GetImpulseIndex();
        EXPECT_EQ(read, c.expected) << c.index << " " << c.value;
    }
}

TEST(ConvoReverbVariant, BanksHoldTheirFiguresAndShareTheHotImpulses)
{
    const auto& modern = VozarOduEngine::ReverbImpulseBank();
    const auto& legacy = VozarOduEngine::LegacyReverbImpulseBank();
    ASSERT_EQ(modern.size(), 13u);
    ASSERT_EQ(legacy.size(), 12u);
    EXPECT_EQ(modern[12].sampleCount, 407974u);
    EXPECT_EQ(modern[12].sampleRate, 48000.0f);
    EXPECT_EQ(modern[12].gainDb, -20.0f);
    ASSERT_TRUE(modern[12].decay.has_value());
    EXPECT_EQ(modern[12].decay->rateDbPerSecond, 37.75f);
    EXPECT_EQ(modern[12].decay->startSeconds, 0.094f);
    EXPECT_EQ(legacy[11].left, modern[12].left);
    EXPECT_FALSE(legacy[11].decay.has_value());
    EXPECT_EQ(legacy[9].right, modern[11].right);
    EXPECT_EQ(legacy[10].left, modern[10].left);
    EXPECT_EQ(legacy[6].sampleCount, 48000u);
    EXPECT_EQ(legacy[6].sampleRate, 44100.0f);
    EXPECT_EQ(legacy[2].sampleCount, legacy[5].sampleCount);
    EXPECT_NE(legacy[2].left, legacy[5].left);
    for (const auto* bank : {&modern, &legacy})
        for (const auto& impulse : *bank)
        {
            float peak = 0.0f;
            for (std::uint64_t i = 0; i < impulse.sampleCount; ++i)
            {
                ASSERT_TRUE(std::isfinite(impulse.left[i]) && std::isfinite(impulse.right[i]));
                peak = std::max({peak, std::fabs(impulse.left[i]), std::fabs(impulse.right[i])});
            }
            EXPECT_GE(peak, 0.01f);
            EXPECT_LE(peak, 0.62f);
        }
}

struct DecayCase
{
    unsigned type;
    unsigned entry;
    float rate;
};

std::string CaseName(const ::testing::TestParamInfo<DecayCase>& info)
{
    return std::string(info.param.type == 0 ? "Legacy" : "Reverb") + std::to_string(info.param.entry) + "_" +
           std::to_string(static_cast<int>(info.param.rate));
}

class ReverbSlotDecay : public ::testing::TestWithParam<DecayCase>
{
};

// The rendered tail, through the slot's reverb engine: impulses with decay data fall at their
// given rate; the legacy ones without any spend most of their length decaying to -60 dB.
TEST_P(ReverbSlotDecay, RenderedTailMatchesTheBankData)
{
    const DecayCase c = GetParam();
    const Figures::Entry& entry = c.type == 0 ? Figures::kLegacyBank[c.entry] : Figures::kReverbBank[c.entry];
    const Figures::Impulse& figures = Figures::kImpulses[entry.impulse];
    auto slot = WetSlot(c.type, c.entry);
    ReverbSlotDriver driver(*slot, 64, c.rate);
    ASSERT_TRUE(driver.WaitForEngine(c.type));
    const double seconds = static_cast<double>(figures.frames) / figures.sampleRate;
    const auto out = driver.RenderClick(static_cast<std::size_t>((seconds + 0.1) * c.rate));
    ASSERT_TRUE(AllFiniteAndAudible(out));

    const auto start = static_cast<std::size_t>(figures.decayStartSeconds * c.rate);
    const double measured = SchroederDecayRate(out[0], out[1], start, c.rate);
    // The legacy bank's three hot impulses are the modern bank's last three, whose data holds.
    bool given = false;
    for (const Figures::Entry& e : Figures::kReverbBank)
        given = given || e.impulse == entry.impulse;
    if (given)
    {
        EXPECT_NEAR(measured, figures.decayDbPerSecond, 0.1 * figures.decayDbPerSecond);
    }
    else
    {
        const double t60 = 60.0 / measured;
        EXPECT_GT(t60, 0.6 * seconds);
        EXPECT_LT(t60, 0.95 * seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Banks, ReverbSlotDecay,
    ::testing::Values(DecayCase{1, 0, 48000.0f}, DecayCase{1, 1, 48000.0f}, DecayCase{1, 2, 48000.0f},
                      DecayCase{1, 3, 48000.0f}, DecayCase{1, 4, 44100.0f}, DecayCase{1, 5, 48000.0f},
                      DecayCase{1, 6, 48000.0f}, DecayCase{1, 7, 48000.0f}, DecayCase{1, 8, 48000.0f},
                      DecayCase{1, 9, 48000.0f}, DecayCase{1, 10, 48000.0f}, DecayCase{1, 11, 96000.0f},
                      DecayCase{1, 12, 48000.0f}, DecayCase{0, 0, 48000.0f}, DecayCase{0, 1, 48000.0f},
                      DecayCase{0, 2, 44100.0f}, DecayCase{0, 3, 48000.0f}, DecayCase{0, 4, 48000.0f},
                      DecayCase{0, 5, 48000.0f}, DecayCase{0, 6, 48000.0f}, DecayCase{0, 7, 48000.0f},
                      DecayCase{0, 8, 48000.0f}, DecayCase{0, 9, 48000.0f}, DecayCase{0, 10, 44100.0f},
                      DecayCase{0, 11, 48000.0f}),
    CaseName);

TEST(ConvoReverbVariant, DecayReshapesTheModernTailsFromTheirData)
{
    // "Decay" 0.5 doubles the tail's rate from the decay start on.
    const unsigned entry = 5;
    const auto& figures = Figures::kImpulses[Figures::kReverbBank[entry].impulse];
    auto slot = WetSlot(1, entry, 0.5f);
    ReverbSlotDriver driver(*slot, 64, 48000.0f);
    ASSERT_TRUE(driver.WaitForEngine(1));
    const auto out = driver.RenderClick(static_cast<std::size_t>(figures.frames) + 4800);
    const double measured =
        SchroederDecayRate(out[0], out[1], static_cast<std::size_t>(figures.decayStartSeconds * 48000.0f), 48000.0);
    EXPECT_NEAR(measured, 2.0 * figures.decayDbPerSecond, 0.2 * figures.decayDbPerSecond);
}

TEST(ConvoReverbVariant, SwitchingTypesKeepsEachWrappersImpulseAndEngine)
{
    auto slot = WetSlot(1, 3);
    slot->SetParameterValue(Offset(0) + Wrapper::kImpulse, 6.0f);
    slot->SetParameterValue(Offset(0) + Wrapper::kDryWet, 1.0f);
    ReverbSlotDriver driver(*slot, 64, 48000.0f);
    ASSERT_TRUE(driver.WaitForEngine(1));
    const auto* modernEngine = slot->Modern().Reverb().Current();

    slot->SetParameterValue(ConvoReverbVariant::kModuleType, 0.0f);
    ASSERT_TRUE(driver.WaitForEngine(0));
    const auto* legacyEngine = slot->Legacy().Reverb().Current();
    ASSERT_NE(legacyEngine, nullptr);

    slot->SetParameterValue(ConvoReverbVariant::kModuleType, 1.0f);
    for (int n = 0; n < 50; ++n)
        driver.RunBlock();
    EXPECT_EQ(slot->Modern().Reverb().Current(), modernEngine);
    EXPECT_EQ(slot->Modern().GetImpulseIndex(), 3.0f);
    EXPECT_EQ(slot->Legacy().Reverb().Current(), legacyEngine);
    EXPECT_EQ(slot->Legacy().GetImpulseIndex(), 6.0f);
}

TEST(ConvoReverbVariant, DryAtMixZeroIsTheInputItself)
{
    for (unsigned type : {0u, 1u})
    {
        auto slot = WetSlot(type, 2);
        slot->SetParameterValue(Offset(type) + Wrapper::kDryWet, 0.0f);
        ReverbSlotDriver driver(*slot, 64, 48000.0f);
        ASSERT_TRUE(driver.WaitForEngine(type));
        for (int n = 0; n < 20; ++n)
        {
            for (unsigned i = 0; i < 64; ++i)
            {
                driver.In(0)[i] = 0.5f * std::sin(0.01f * static_cast<float>(64 * n + i));
                driver.In(1)[i] = 0.25f * std::cos(0.03f * static_cast<float>(64 * n + i));
            }
            driver.RunBlock();
            for (unsigned i = 0; i < 64; ++i)
            {
                ASSERT_EQ(driver.Out(0)[i], driver.In(0)[i]) << type;
                ASSERT_EQ(driver.Out(1)[i], driver.In(1)[i]) << type;
            }
        }
    }
}

// Each type's "Wet" is the slot's wet knob: it glides into the type's internal mix as a pedal's
// "Wet" does, and reads back what it was set to, while the convolution inside stays reverb only.
TEST(ConvoReverbVariant, WetKnobGlidesIntoItsTypesMixAndLeavesTheReverbFullyWet)
{
    for (unsigned type : {0u, 1u})
    {
        const unsigned other = 1u - type;
        ConvoReverbVariant slot;
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::WetIndex(type)), 0.0f) << "starts dry";
        slot.SetParameterValue(ConvoReverbVariant::kModuleType, static_cast<float>(type));
        slot.SetParameterNormalized(ConvoReverbVariant::WetIndex(type), 1.0f);
        ReverbSlotDriver driver(slot, 64, 48000.0f);
        driver.RunBlock();
        // The first block starts at the knob instead of gliding to it.
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::MixIndex(type)), 1.0f) << type;
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::MixIndex(other)), 0.0f) << type;
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::WetIndex(type)), 1.0f) << type;

        // 50 ms glide, one step per 64-frame block: c = 1 - exp(-5 * 64 / (0.05 * 48000)).
        slot.SetParameterValue(ConvoReverbVariant::WetIndex(type), 0.5f);
        driver.RunBlock();
        const double c = 1.0 - std::exp(-5.0 * 64.0 / (0.05 * 48000.0));
        EXPECT_NEAR(slot.GetParameterNormalized(ConvoReverbVariant::MixIndex(type)), 1.0 - 0.5 * c, 1e-6) << type;
        for (int n = 0; n < 38; ++n) // 50 ms
            driver.RunBlock();
        EXPECT_NEAR(slot.GetParameterNormalized(ConvoReverbVariant::MixIndex(type)), 0.5, 0.5 * 0.01) << type;
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::WetIndex(type)), 0.5f) << type;

        auto& wrapper = type == 0 ? slot.Legacy() : slot.Modern();
        EXPECT_EQ(wrapper.Reverb().GetParameterNormalized(ConvolutionReverb::kWet), 1.0f) << type;

        // Values beyond the knob's travel land on its ends.
        slot.SetParameterNormalized(ConvoReverbVariant::WetIndex(type), 1.5f);
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::WetIndex(type)), 1.0f) << type;
        slot.SetParameterNormalized(ConvoReverbVariant::WetIndex(type), NAN);
        EXPECT_EQ(slot.GetParameterNormalized(ConvoReverbVariant::WetIndex(type)), 0.0f) << type;
    }
}

// The knob at full travel is heard exactly as the internal mix at 1: the reverb alone, once.
TEST(ConvoReverbVariant, WetKnobIsHeardAsTheInternalMix)
{
    for (unsigned type : {0u, 1u})
    {
        auto byKnob = WetSlot(type, 4);
        byKnob->SetParameterValue(Offset(type) + Wrapper::kDryWet, 0.0f);
        byKnob->SetParameterNormalized(ConvoReverbVariant::WetIndex(type), 1.0f);
        auto byMix = WetSlot(type, 4);
        ReverbSlotDriver knob(*byKnob, 64, 48000.0f);
        ReverbSlotDriver mix(*byMix, 64, 48000.0f);
        ASSERT_TRUE(knob.WaitForEngine(type));
        ASSERT_TRUE(mix.WaitForEngine(type));
        double difference = 0.0, fromInput = 0.0, energy = 0.0;
        for (int n = 0; n < 40; ++n)
        {
            for (ReverbSlotDriver* d : {&knob, &mix})
                for (unsigned i = 0; i < 64; ++i)
                {
                    d->In(0)[i] = 0.5f * std::sin(0.05f * static_cast<float>(64 * n + i));
                    d->In(1)[i] = 0.3f * std::sin(0.07f * static_cast<float>(64 * n + i));
                }
            knob.RunBlock();
            mix.RunBlock();
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < 64; ++i)
                {
                    difference += std::pow(double(knob.Out(c)[i]) - mix.Out(c)[i], 2.0);
                    fromInput += std::pow(double(knob.Out(c)[i]) - knob.In(c)[i], 2.0);
                    energy += std::pow(double(knob.In(c)[i]), 2.0);
                }
        }
        EXPECT_LT(difference, 1e-10 * energy) << type;
        EXPECT_GT(fromInput, 0.1 * energy) << type << ": the reverb replaces the dry signal";
    }
}

TEST(ConvoReverbVariant, AudioThreadAllocatesNothingAlsoWhenSelectionsChange)
{
    auto slot = WetSlot(1, 0);
    ReverbSlotDriver driver(*slot, 64, 48000.0f, false);
    ASSERT_TRUE(driver.WaitForEngine(1));
    for (unsigned i = 0; i < 64; ++i)
        driver.In(0)[i] = driver.In(1)[i] = 0.1f * std::sin(0.2f * static_cast<float>(i));
    FlushDenormals ftz;
    AllocationCounter counter;
    for (int n = 0; n < 600; ++n)
    {
        if (n == 50)
            slot->SetParameterValue(Offset(1) + Wrapper::kImpulse, 7.0f);
        if (n == 100)
            slot->SetParameterNormalized(ConvoReverbVariant::WetIndex(1), 0.7f);
        if (n == 150)
            slot->SetParameterValue(ConvoReverbVariant::kModuleType, 0.0f);
        if (n == 250)
            slot->SetParameterValue(Offset(0) + Wrapper::kImpulse, 3.0f);
        if (n == 350)
            slot->SetParameterValue(ConvoReverbVariant::kBypass, 1.0f);
        if (n == 450)
            slot->SetParameterValue(ConvoReverbVariant::kBypass, 0.0f);
        driver.RunBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::test
