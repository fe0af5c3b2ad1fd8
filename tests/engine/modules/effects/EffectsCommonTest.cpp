// Behaviour every effect module shares, run over a table of modules: dry identity at wet 0,
// bounded output under random automation, and no allocation on the audio thread.
#include "engine/modules/effects/BitCrusher.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/modules/effects/Delay.h"
#include "engine/modules/effects/KelvorDisto.h"
#include "engine/modules/effects/TapeDistortion.h"
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/TubeScreamer808.h"
#include "engine/modules/effects/Wavefolder.h"
#include "engine/modules/effects/Waveshaper.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace Quorvel::test {
namespace {

struct EffectCase
{
    const char* name;
    std::function<std::unique_ptr<dsp::Module>()> make;
    unsigned inputs, outputs;
    int wetIndex;            // -1: no dry/wet
    std::vector<std::pair<unsigned, float>> hot; // plain values that make the wet path loud, stereo
    double bound;                                 // largest output the parameter ranges allow
    std::function<void(dsp::Module&, unsigned, float)> setPlain;
    std::function<unsigned(dsp::Module&)> parameterCount;
};

// Leaf modules and containers share no base with a plain-value setter; the row keeps the type.
template <class M>
EffectCase Row(const char* name, unsigned inputs, unsigned outputs, int wetIndex,
               std::vector<std::pair<unsigned, float>> hot, double bound,
               std::function<std::unique_ptr<dsp::Module>()> make = [] { return std::make_unique<M>(); })
{
    return {name,
            std::move(make),
            inputs,
            outputs,
            wetIndex,
            std::move(hot),
            bound,
            [](dsp::Module& m, unsigned index, float value) { static_cast<M&>(m).SetParameterValue(index, value); },
            [](dsp::Module& m) { return static_cast<M&>(m).GetParameterCount(); }};
}

using BusDistortion = dsp::KelvorDisto;
using Tape = dsp::TapeDistortion;
template <class M>
using WithDryWet = engine::WithDryWet<M, 0, 2, 0>;
// Saturated stages (at most about 2 after their compensations) under +12 dB of output gain,
// with a send/return loop that may add its return.
constexpr double kBusBound = 40.0;
// A saturation below 1, +-12 dB shelves, at most +0.3 dB of compensation and +30 dB of output.
constexpr double kTapeBound = 200.0;

std::vector<EffectCase> Cases()
{
    return {
        Row<dsp::Waveshaper>("Waveshaper", 4, 2, dsp::Waveshaper::kWet,
                             {{dsp::Waveshaper::kDrive, 18.0f}, {dsp::Waveshaper::kStereo, 1.0f}}, 10.0),
        Row<dsp::Wavefolder>("Wavefolder", 6, 4, dsp::Wavefolder::kWet,
                             {{dsp::Wavefolder::kDrive, 18.0f}, {dsp::Wavefolder::kStereo, 1.0f}},
                             // staging +-60 dB and a make-up of up to 54 dB
                             1e6),
        Row<dsp::Delay>("Delay", 10, 2, dsp::Delay::kWet,
                        {{dsp::Delay::kFeedback, 1.0f}, {dsp::Delay::kDelayTimeMs, 3.0f}}, 100.0),
        Row<dsp::BitCrusher>("BitCrusher", 10, 4, dsp::BitCrusher::kWet,
                             {{dsp::BitCrusher::kBitdepth, 3.0f}, {dsp::BitCrusher::kDownsample, 8.0f}},
                             // -40 dB staging out after +40 dB in, both clamped to the unit range between
                             101.0),
        Row<dsp::TubeScreamer808>("Overdrive", 6, 2, dsp::TubeScreamer808::kDryWet,
                                  {{dsp::TubeScreamer808::kDrive, 1.0f},
                                   {dsp::TubeScreamer808::kLevel, 1.0f},
                                   {dsp::TubeScreamer808::kInGainCompensated, 40.0f}},
                                  // the clipped stage (input plus about 0.7 V of diode) times the
                                  // +40 dB that undoes a -40 dB "InGainCompensated"; that gain
                                  // switches unsmoothed, so a jump from +40 dB meets states 100x
                                  1e5),
        Row<dsp::Compressor>("Compressor", 8, 2, dsp::Compressor::kWet,
                             {{dsp::Compressor::kThreshold, -60.0f},
                              {dsp::Compressor::kRatio, 100.0f},
                              {dsp::Compressor::kOutputGain, 36.0f},
                              {dsp::Compressor::kLookaheadEnable, 1.0f},
                              {dsp::Compressor::kMakeup, 1.0f}},
                             // +18 dB in, +36 dB out, 57 dB of make-up at -80 dB threshold, and in
                             // and out gains gliding apart for 50 ms when "InGainCompensated" jumps
                             1e9),
        // The distortions have no mix of their own: the rack wraps them in a dry/wet blend.
        Row<BusDistortion>("BusDistortion", 4, 4, -1, {}, kBusBound),
        Row<Tape>("TapeDistortion", 5, 4, -1, {}, kTapeBound),
        Row<WithDryWet<BusDistortion>>("BusDistortionDryWet", 5, 2, WithDryWet<BusDistortion>::kDryWet,
                                       {{BusDistortion::kHarmDistGain, 5.0f}, {BusDistortion::kOverdriveGain, 25.0f}},
                                       kBusBound, [] { return std::make_unique<WithDryWet<BusDistortion>>("Bus"); }),
        Row<WithDryWet<Tape>>("TapeDistortionDryWet", 6, 2, WithDryWet<Tape>::kDryWet, {{Tape::kDrive, 30.0f}},
                              kTapeBound, [] { return std::make_unique<WithDryWet<Tape>>("Tape"); }),
    };
}

class EffectModules : public ::testing::TestWithParam<EffectCase>
{
};

TEST_P(EffectModules, WetZeroReturnsTheDryInputExactly)
{
    const auto& c = GetParam();
    if (c.wetIndex < 0)
        GTEST_SKIP();
    auto module = c.make();
    for (const auto& [index, value] : c.hot)
        c.setPlain(*module, index, value);
    module->SetParameterNormalized(static_cast<unsigned>(c.wetIndex), 0.0f);
    ModuleRunner runner(*module, c.inputs, c.outputs, 64, 44100.0f);
    for (unsigned i = 2; i < c.inputs; ++i)
        runner.SetInputActive(i, false);
    const auto left = Signals::Noise(4096, 1, 0.8), right = Signals::Sine(4096, 440.0, 44100.0, 0.8);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// Every parameter jumps to random normalized values (0 and 1 included) every few blocks:
// the output stays finite and bounded.
TEST_P(EffectModules, StaysFiniteAndBoundedUnderRandomAutomation)
{
    const auto& c = GetParam();
    auto module = c.make();
    ModuleRunner runner(*module, c.inputs, c.outputs, 64, 48000.0f);
    for (unsigned i = 2; i < c.inputs; ++i)
        runner.SetInputActive(i, false);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto in = Signals::Noise(512, 9, 1.0);
    for (int round = 0; round < 200; ++round)
    {
        for (unsigned p = 0; p < c.parameterCount(*module); ++p)
        {
            const float r = value(random);
            module->SetParameterNormalized(p, r < 0.15f ? 0.0f : (r > 0.85f ? 1.0f : r));
        }
        const auto out = runner.Run({in, in});
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE(AllFinite(out[ch])) << "round " << round;
            ASSERT_LT(Peak(out[ch]), c.bound) << "round " << round;
        }
    }
}

TEST_P(EffectModules, AudioThreadCallsDoNotAllocate)
{
    const auto& c = GetParam();
    auto module = c.make();
    ModuleRunner runner(*module, c.inputs, c.outputs, 128, 48000.0f);
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        auto noise = Signals::Noise(128, ch, 0.5);
        std::copy(noise.begin(), noise.end(), runner.Input(ch));
    }
    runner.RunBlock(128);
    AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        for (unsigned p = 0; p < c.parameterCount(*module); ++p)
            module->SetParameterNormalized(p, static_cast<float>((block * 7 + p * 3) % 11) / 10.0f);
        runner.RunBlock(block % 2 ? 128 : 64);
        if (block % 10 == 0)
            module->Reset(block % 20 == 0);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectModules, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::test
