// Behaviour the modulation and delay effects share, over a table of modules: dry identity at
// mix 0, bounded output under random automation (every flat parameter, inner LFOs included),
// and no allocation on the audio thread.
#include "engine/modules/effects/AnalogDelay.h"
#include "engine/modules/effects/Chorus.h"
#include "engine/modules/effects/Flanger.h"
#include "engine/modules/effects/Phaser.h"
#include "engine/modules/effects/StereoPan.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <memory>
#include <random>

namespace Quorvel::test {
namespace {

// Uniform access to a module built on UnitModule or on a container.
struct Effect
{
    std::unique_ptr<dsp::Module> module;
    std::function<void(unsigned, float)> setValue;
    unsigned parameterCount;
};

template <class M>
Effect Make()
{
    auto module = std::make_unique<M>();
    M* raw = module.get();
    return {std::move(module), [raw](unsigned i, float v) { raw->SetParameterValue(i, v); }, M::NumParams};
}

struct ModCase
{
    const char* name;
    std::function<Effect()> make;
    unsigned inputs;
    std::vector<std::pair<unsigned, float>> dry; // plain values: mix 0 with the wet path busy
    double bound;                                 // largest output the parameter ranges allow
    unsigned syncIndex;                           // the switch that locks the LFOs to the tempo
    std::vector<std::pair<unsigned, float>> sweep; // plain values that make the LFOs audible
};

std::vector<ModCase> Cases()
{
    using dsp::AnalogDelay;
    using dsp::Chorus;
    using dsp::Flanger;
    using dsp::Phaser;
    using dsp::StereoPan;
    return {
        {"ChorusOneVoice", Make<Chorus>, 5,
         {{Chorus::kStereoMode, 1.0f}, {Chorus::kDryWet, 0.0f}, {Chorus::kFeedback, 0.9f}},
         // feedback below 1 through unity-gain filters
         200.0, Chorus::kMidiSync, {{Chorus::kDryWet, 0.5f}, {Chorus::kDepth, 5.0f}}},
        {"ChorusThreeVoices", Make<Chorus>, 5,
         {{Chorus::kStereoMode, 1.0f}, {Chorus::kVoices, 3.0f}, {Chorus::kDryWet, 0.0f}, {Chorus::kFeedback, 0.9f},
          {Chorus::kLPFOn, 1.0f}, {Chorus::kHPFOn, 1.0f}},
         200.0, Chorus::kMidiSync, {{Chorus::kDryWet, 0.5f}, {Chorus::kDepth, 5.0f}}},
        {"Flanger", Make<Flanger>, 5,
         {{Chorus::kStereoMode, 1.0f}, {Flanger::kMinDelay, 0.5f}, {Flanger::kDepthFlanger, 1.0f}},
         // a feedback of +-1 leaves the loop at unity gain: large but finite
         1e5, Chorus::kMidiSync, {{Chorus::kDryWet, 0.5f}, {Chorus::kFeedback, 0.0f}}},
        {"Phaser", Make<Phaser>, 6,
         {{Phaser::kGain, 0.0f}, {Phaser::kFeedback, 0.9f}, {Phaser::kNPoles, 12.0f}, {Phaser::kLFOAmount, 1.0f}},
         200.0, dsp::LFO::kMidiSync, {{Phaser::kGain, 1.0f}, {Phaser::kLFOAmount, 1.0f}}},
        {"AnalogDelay", Make<AnalogDelay>, 3,
         {{AnalogDelay::kDryWet, 0.0f}, {AnalogDelay::kFeedbackAmount, 1.0f}, {AnalogDelay::kLFODepth, 1.0f}},
         // the dry path at full mix is scaled by 3.5; the wet path stays under its 7.5 rail
         40.0, dsp::LFO::kMidiSync, {{AnalogDelay::kDryWet, 0.5f}, {AnalogDelay::kLFODepth, 1.0f}}},
        {"StereoPan", Make<StereoPan>, 5,
         {{StereoPan::kAmount, 0.0f}, {StereoPan::kPan, 0.0f}},
         // linear law: up to twice the input on one side, plus the mono low band
         4.0, dsp::LFO::kMidiSync, {{StereoPan::kAmount, 1.0f}}},
    };
}

void PrintTo(const ModCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModulationEffects : public ::testing::TestWithParam<ModCase>
{
};

TEST_P(ModulationEffects, DrySettingReturnsTheInputExactly)
{
    const auto& c = GetParam();
    Effect e = c.make();
    for (const auto& [index, value] : c.dry)
        e.setValue(index, value);
    ModuleRunner runner(*e.module, c.inputs, 2, 64, 44100.0f);
    for (unsigned i = 2; i < c.inputs; ++i)
        runner.SetInputActive(i, false);
    const auto left = Signals::Noise(8192, 1, 0.8), right = Signals::Sine(8192, 440.0, 44100.0, 0.8);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// Every flat parameter jumps to random normalized values (0 and 1 included) every few blocks,
// with the modulation inputs connected to random constants.
TEST_P(ModulationEffects, StaysFiniteAndBoundedUnderRandomAutomation)
{
    const auto& c = GetParam();
    Effect e = c.make();
    ModuleRunner runner(*e.module, c.inputs, 2, 64, 48000.0f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto in = Signals::Noise(1024, 9, 1.0);
    for (int round = 0; round < 150; ++round)
    {
        for (unsigned p = 0; p < e.parameterCount; ++p)
        {
            const float r = value(random);
            e.module->SetParameterNormalized(p, r < 0.15f ? 0.0f : (r > 0.85f ? 1.0f : r));
        }
        std::vector<std::vector<float>> inputs = {in, in};
        for (unsigned i = 2; i < c.inputs; ++i)
        {
            const bool connected = value(random) < 0.5f;
            runner.SetInputActive(i, connected);
            inputs.emplace_back(in.size(), 2.0f * value(random) - 1.0f);
        }
        const auto out = runner.Run(inputs);
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE(AllFinite(out[ch])) << "round " << round;
            ASSERT_LT(Peak(out[ch]), c.bound) << "round " << round;
        }
    }
}

TEST_P(ModulationEffects, AudioThreadCallsDoNotAllocate)
{
    const auto& c = GetParam();
    Effect e = c.make();
    for (const auto& [index, value] : c.dry)
        e.setValue(index, value);
    ModuleRunner runner(*e.module, c.inputs, 2, 128, 48000.0f);
    for (unsigned ch = 0; ch < c.inputs; ++ch)
    {
        auto noise = Signals::Noise(128, ch, 0.5);
        std::copy(noise.begin(), noise.end(), runner.Input(ch));
    }
    runner.RunBlock(128);
    AllocationCounter counter;
    for (int block = 0; block < 60; ++block)
    {
        for (unsigned p = 0; p < e.parameterCount; ++p)
            e.module->SetParameterNormalized(p, static_cast<float>((block * 7 + p * 3) % 11) / 10.0f);
        runner.RunBlock(block % 2 ? 128 : 64);
        if (block % 10 == 0)
            e.module->ResetModule(block % 20 == 0);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// A host that reports no tempo (0, not a number, infinite) while the LFOs follow it: the
// output stays finite, then and after a usable tempo returns.
TEST_P(ModulationEffects, HostWithoutTempoLeavesTheOutputFinite)
{
    const auto& c = GetParam();
    Effect e = c.make();
    for (const auto& [index, value] : c.sweep)
        e.setValue(index, value);
    e.module->SetParameterNormalized(c.syncIndex, 1.0f);
    ModuleRunner runner(*e.module, c.inputs, 2, 64, 48000.0f);
    for (unsigned i = 2; i < c.inputs; ++i)
        runner.SetInputActive(i, false);
    const auto in = Signals::Noise(4800, 4, 0.5);
    for (const float tempo : {120.0f, 0.0f, std::nanf(""), std::numeric_limits<float>::infinity(), -60.0f, 90.0f})
    {
        runner.Context().mTempo = tempo;
        runner.Context().mTransportPlaying = true;
        runner.Context().mSongPosition += 2.0f;
        const auto out = runner.Run({in, in});
        ASSERT_TRUE(AllFinite(out[0]) && AllFinite(out[1])) << tempo;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, ModulationEffects, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::test
