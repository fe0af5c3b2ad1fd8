#include "engine/vozarodu/PedalTapeEcho.h"
#include "engine/vozarodu/TempoSyncTable.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Quorvel::test {
namespace {

using VozarOduEngine::SpaceEchoWrapper;
using Echo = dsp::SpaceEcho_internalcopy;

std::unique_ptr<SpaceEchoWrapper> PedalEcho()
{
    auto wrapper = std::make_unique<SpaceEchoWrapper>();
    VozarOduEngine::ConfigurePedalTapeEcho(*wrapper);
    return wrapper;
}

TEST(PedalTapeEcho, TempoSyncTableHoldsStraightTripletAndDottedValues)
{
    const auto& t = VozarOduEngine::kTempoSyncTable;
    ASSERT_EQ(t.size(), 25u);
    EXPECT_FLOAT_EQ(t[0], 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(t[9], 0.25f);
    EXPECT_FLOAT_EQ(t[15], 1.0f);
    EXPECT_FLOAT_EQ(t[24], 8.0f);
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_LT(t[i - 1], t[i]) << i;
}

TEST(PedalTapeEcho, KnobsGetTheSlotsRanges)
{
    auto wrapper = PedalEcho();
    Echo& echo = wrapper->Echo();
    EXPECT_EQ(echo.GetParameterValue(Echo::kModeSelector), 1.0f);
    wrapper->SetParameterNormalized(Echo::kModeSelector, 1.0f);
    EXPECT_EQ(echo.GetParameterValue(Echo::kModeSelector), 11.0f);
    EXPECT_EQ(echo.GetParameterNormalized(Echo::kSingleHead), 1.0f);
    EXPECT_EQ(echo.GetSyncTableSize(), 25u);
    wrapper->SetParameterNormalized(Echo::kRepeatRateSynced, 1.0f);
    EXPECT_EQ(echo.GetParameterValue(Echo::kRepeatRateSynced), 24.0f);

    struct Case
    {
        unsigned index;
        float normalized, plain;
    };
    const Case cases[] = {
        {Echo::kRepeatRate, 0.0f, 1000.0f}, {Echo::kRepeatRate, 1.0f, 10.0f},  // reversed knob
        {Echo::kInputVolume, 0.0f, -60.0f}, {Echo::kInputVolume, 1.0f, 12.0f},
        {Echo::kBass, 0.5f, 0.0f},          {Echo::kTreble, 1.0f, 1.0f},
        {Echo::kIntensity, 1.0f, 1.25f},    {SpaceEchoWrapper::kWet, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        wrapper->SetParameterNormalized(c.index, c.normalized);
        const float plain = c.index == SpaceEchoWrapper::kWet ? wrapper->WetParameter().GetPlainValue()
                                                               : echo.GetParameterValue(c.index);
        EXPECT_NEAR(plain, c.plain, 1e-3f) << c.index << " at " << c.normalized;
    }
    // The wet knob is bent symmetrically about its middle, where dry and echo are both at full
    // level.
    auto wetAt = [&](float normalized) {
        wrapper->SetParameterNormalized(SpaceEchoWrapper::kWet, normalized);
        return wrapper->WetParameter().GetPlainValue();
    };
    EXPECT_NEAR(wetAt(0.5f), 0.5f, 1e-6f);
    EXPECT_GT(std::fabs(wetAt(0.25f) - 0.25f), 0.02f);
    EXPECT_NEAR(wetAt(0.25f) + wetAt(0.75f), 1.0f, 1e-5f);
}

TEST(PedalTapeEcho, SyncedRepeatsFollowTheRacksNoteValues)
{
    struct Case
    {
        bool singleHead;
        float index;
        float tempo;
        double seconds;
    };
    // A quarter note at 120 BPM; a whole note at 40 BPM (6 s) clamped to 16/3 s with three heads.
    const Case cases[] = {{true, 9.0f, 120.0f, 0.5}, {false, 15.0f, 40.0f, 16.0 / 3.0}, {true, 15.0f, 40.0f, 6.0}};
    const float rate = 8000.0f;
    for (const Case& c : cases)
    {
        auto wrapper = PedalEcho();
        wrapper->SetParameterNormalized(Echo::kSingleHead, c.singleHead ? 1.0f : 0.0f);
        wrapper->SetParameterValue(Echo::kMidiSync, 1.0f);
        wrapper->SetParameterValue(Echo::kRepeatRateSynced, c.index);
        wrapper->SetParameterValue(Echo::kInputVolume, 0.0f);
        wrapper->SetParameterValue(Echo::kEchoVolume, 1.0f);
        wrapper->SetParameterValue(SpaceEchoWrapper::kWet, 1.0f);
        ModuleRunner runner(*wrapper, 2, 2, 64, rate);
        runner.Context().mTempo = c.tempo;
        runner.Run({Signals::Silence(64)});
        wrapper->ResetModule(false);
        const auto delay = static_cast<std::size_t>(std::lround(c.seconds * rate));
        const auto out = runner.Run({Signals::Impulse(delay + 512, 0, 0.1f)});
        std::size_t arrival = 0;
        while (arrival < out[0].size() && std::fabs(out[0][arrival]) < 1e-4f)
            ++arrival;
        EXPECT_GE(arrival, delay - 2) << c.index << " at " << c.tempo;
        EXPECT_LE(arrival, delay + 4) << c.index << " at " << c.tempo;
    }
}

} // namespace
} // namespace Quorvel::test
