// The rotary speaker, the plate and the reverb pedal on the audio thread: bounded under random
// automation of every parameter, and no allocation in the per-block calls or in a reset.
#include "engine/modules/effects/DattorroCore.h"
#include "engine/modules/effects/LeslieSpeaker.h"
#include "engine/modules/effects/Reverb.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace Quorvel::test {
namespace {

template <class M>
struct Traits;

template <>
struct Traits<dsp::LeslieSpeaker>
{
    static constexpr unsigned kInputs = 2;
    // Peak filters of +40 dB, rotor gains of 10 and +20 dB of make-up on a doubled mono sum.
    static constexpr double kBound = 1e7;
};
template <>
struct Traits<dsp::DattorroCore>
{
    static constexpr unsigned kInputs = 6;
    static constexpr double kBound = 1e3;
};
template <>
struct Traits<dsp::Reverb>
{
    static constexpr unsigned kInputs = 11;
    static constexpr double kBound = 1e3;
};

template <class M>
class RealTimeModules : public ::testing::Test
{
};
using Modules = ::testing::Types<dsp::LeslieSpeaker, dsp::DattorroCore, dsp::Reverb>;
TYPED_TEST_SUITE(RealTimeModules, Modules);

// Every parameter jumps to random normalized values (0 and 1 included) every few blocks.
TYPED_TEST(RealTimeModules, StayFiniteAndBoundedUnderRandomAutomation)
{
    auto module = std::make_unique<TypeParam>();
    ModuleRunner runner(*module, Traits<TypeParam>::kInputs, 2, 64, 48000.0f);
    for (unsigned i = 2; i < Traits<TypeParam>::kInputs; ++i)
        runner.SetInputActive(i, false);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto in = Signals::Noise(1024, 9, 1.0);
    for (int round = 0; round < 150; ++round)
    {
        for (unsigned p = 0; p < TypeParam::NumParams; ++p)
        {
            const float r = value(random);
            module->SetParameterNormalized(p, r < 0.15f ? 0.0f : (r > 0.85f ? 1.0f : r));
        }
        const auto out = runner.Run({in, in});
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE(AllFinite(out[ch])) << "round " << round;
            ASSERT_LT(Peak(out[ch]), Traits<TypeParam>::kBound) << "round " << round;
        }
    }
}

TYPED_TEST(RealTimeModules, AudioThreadCallsDoNotAllocate)
{
    auto module = std::make_unique<TypeParam>();
    ModuleRunner runner(*module, Traits<TypeParam>::kInputs, 2, 128, 48000.0f);
    for (unsigned ch = 0; ch < Traits<TypeParam>::kInputs; ++ch)
    {
        auto noise = Signals::Noise(128, ch, ch < 2 ? 0.5 : 0.1);
        std::copy(noise.begin(), noise.end(), runner.Input(ch));
    }
    runner.RunBlock(128);
    AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        for (unsigned p = 0; p < TypeParam::NumParams; ++p)
            module->SetParameterNormalized(p, static_cast<float>((block * 7 + p * 3) % 11) / 10.0f);
        runner.RunBlock(block % 2 ? 128 : 64);
        if (block % 40 == 39)
            module->ResetModule(block % 80 == 39);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::test
