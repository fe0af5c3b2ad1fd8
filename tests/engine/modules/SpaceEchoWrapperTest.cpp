#include "engine/modules/SpaceEchoWrapper.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Quorvel::test {
namespace {

using VozarOduEngine::SpaceEchoWrapper;
using Echo = dsp::SpaceEcho_internalcopy;

// Without wow and flutter the echo is deterministic, so a lone echo module gives the wrapper's
// wet signal.
template <class M>
void SetEcho(M& module, unsigned offset)
{
    module.SetParameterNormalized(offset + Echo::kSingleHead, 1.0f);
    module.SetParameterValue(offset + Echo::kEchoVolume, 1.0f);
    module.SetParameterValue(offset + Echo::kRepeatRate, 25.0f);
    module.SetParameterValue(offset + Echo::kIntensity, 0.5f);
    module.SetParameterValue(offset + Echo::kModeSelector, 1.0f);
}

TEST(SpaceEchoWrapper, WetBlendsDryAndEchoAtTheirStatedLevels)
{
    struct Case
    {
        float wet;
        float dry;
        float echo;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f}, {0.75f, 0.5f, 1.0f},
                          {1.0f, 0.0f, 1.0f}};
    const auto left = Signals::Noise(9600, 21, 0.3);
    const auto right = Signals::Sine(9600, 440.0, 48000.0, 0.3);

    Echo alone;
    SetEcho(alone, 0);
    ModuleRunner aloneRunner(alone, 2, 2, 64, 48000.0f);
    const auto echo = aloneRunner.Run({left, right});

    for (const Case& c : cases)
    {
        SpaceEchoWrapper wrapper;
        SetEcho(wrapper, 0);
        wrapper.SetParameterValue(SpaceEchoWrapper::kWet, c.wet);
        ModuleRunner runner(wrapper, 2, 2, 64, 48000.0f);
        const auto out = runner.Run({left, right});
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR(out[0][i], c.dry * left[i] + c.echo * echo[0][i], 1e-6f) << c.wet << " at " << i;
            ASSERT_NEAR(out[1][i], c.dry * right[i] + c.echo * echo[1][i], 1e-6f) << c.wet << " at " << i;
        }
        if (c.wet == 0.0f)
        {
            EXPECT_EQ(out[0], left); // fully dry is the input itself
        }
    }
}

TEST(SpaceEchoWrapper, WetGlidesWithA40msTimeConstantAndJumpsOnReset)
{
    const float rate = 48000.0f;
    SpaceEchoWrapper wrapper;
    SetEcho(wrapper, 0);
    ModuleRunner runner(wrapper, 2, 2, 64, rate);
    runner.Run({Signals::Silence(640)});
    EXPECT_EQ(wrapper.GetCurrentBlend(), 0.0);

    wrapper.SetParameterValue(SpaceEchoWrapper::kWet, 0.5f); // blend target 1
    runner.Run({Signals::Silence(1920)});                     // 40 ms
    EXPECT_NEAR(wrapper.GetCurrentBlend(), 1.0 - std::exp(-1.0), 0.01);
    runner.Run({Signals::Silence(48000)});
    EXPECT_EQ(wrapper.GetCurrentBlend(), 1.0);

    wrapper.SetParameterValue(SpaceEchoWrapper::kWet, 1.0f);
    wrapper.ResetModule(false);
    EXPECT_EQ(wrapper.GetCurrentBlend(), 2.0);
}

TEST(SpaceEchoWrapper, AMonoSourceIsTheDrySignalOfBothOutputs)
{
    SpaceEchoWrapper wrapper;
    SetEcho(wrapper, 0);
    wrapper.SetParameterValue(SpaceEchoWrapper::kWet, 0.5f);
    ModuleRunner runner(wrapper, 1, 2, 64, 48000.0f);
    const auto in = Signals::Noise(4800, 5, 0.3);
    const auto out = runner.Run({in});
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NEAR(out[0][100], in[100], 1e-6f); // before the first repeat: the dry signal
}

TEST(SpaceEchoWrapper, NamesAndIndicesComposeThroughTheContainer)
{
    SpaceEchoWrapper wrapper;
    EXPECT_EQ(SpaceEchoWrapper::NumParams, 14u);
    EXPECT_EQ(wrapper.GetParameterCount(), 14u);
    const std::pair<unsigned, const char*> names[] = {{0, "SpaceEchoWrapper_SpaceEcho_SingleHead"},
                                                      {3, "SpaceEchoWrapper_SpaceEcho_RepeatRate"},
                                                      {12, "SpaceEchoWrapper_SpaceEcho_RepeatRateSynced"},
                                                      {13, "SpaceEchoWrapper_Wet"}};
    for (const auto& [index, name] : names)
    {
        char text[128];
        dsp::ParamNameBuffer buffer(text, sizeof text);
        wrapper.GetParameterName(index, buffer);
        EXPECT_EQ(buffer.View(), std::string_view(name));
    }
}

TEST(SpaceEchoWrapper, AudioThreadAllocatesNothing)
{
    SpaceEchoWrapper wrapper;
    SetEcho(wrapper, 0);
    ModuleRunner runner(wrapper, 2, 2, 64, 44100.0f);
    for (unsigned i = 0; i < 64; ++i)
        runner.Input(0)[i] = runner.Input(1)[i] = 0.2f * std::cos(0.1f * static_cast<float>(i));
    runner.RunBlock(64);
    FlushDenormals ftz;
    AllocationCounter counter;
    for (int n = 0; n < 300; ++n)
    {
        if (n == 10)
            wrapper.SetParameterValue(SpaceEchoWrapper::kWet, 0.8f);
        if (n == 100)
            wrapper.SetParameterValue(Echo::kTreble, -0.4f);
        if (n == 200)
            wrapper.ResetModule(false);
        runner.RunBlock(64);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::test
