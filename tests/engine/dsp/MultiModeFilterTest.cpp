#include "engine/dsp/MultiModeFilter.h"

#include "BlockHarness.h"
#include "basictools/CException.h"
#include "basictools/CpuFeatures.h"
#include "support/FlushDenormals.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;
using Quorvel::dsp::test::MagnitudeDb;

namespace {

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

// A filter with the full 21-mode list ("Mode" position = internal mode), set up and settled.
struct FilterRig
{
    Quorvel::test::FlushDenormals ftz;
    MultiModeFilter filter;
    BlockHarness block{7, 2, kBlock};

    explicit FilterRig(int mode, float freq = 1000.0f, float q = 0.70710677f, bool compensation = false)
    {
        filter.SetParameterValue(MultiModeFilter::kMode, static_cast<float>(mode));
        filter.SetParameterValue(MultiModeFilter::kFreq, freq);
        filter.SetParameterValue(MultiModeFilter::kQ, q);
        filter.SetParameterValue(MultiModeFilter::kConfGainCompensationOn, compensation ? 1.0f : 0.0f);
        filter.Init(kBlock, kRate);
    }

    // Runs `blocks` blocks of the current input and returns output `channel`.
    std::vector<float> Run(int blocks, unsigned channel = 0)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            RunModuleBlock(filter, block.Context());
            out.insert(out.end(), block.Out(channel), block.Out(channel) + kBlock);
        }
        return out;
    }

    // Settles every smoother on silence, then records the impulse response.
    std::vector<float> ImpulseResponse(int blocks = 200)
    {
        block.Fill(0, 0.0f);
        block.Fill(1, 0.0f);
        Run(100);
        block.In(0)[0] = 1.0f;
        block.In(1)[0] = 1.0f;
        std::vector<float> response = Run(1);
        block.In(0)[0] = 0.0f;
        block.In(1)[0] = 0.0f;
        const std::vector<float> tail = Run(blocks - 1);
        response.insert(response.end(), tail.begin(), tail.end());
        return response;
    }
};

struct ResponseCase
{
    const char* name;
    int mode;
    float q;
    float gainDb;
    struct Point
    {
        double frequency;
        double expectedDb;
        double tolerance;
    } points[3];
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiModeFilterResponse : public ::testing::TestWithParam<ResponseCase>
{
};

} // namespace

// Magnitude at and around the 1 kHz cutoff, from the DFT of the impulse response, without level
// compensation.
TEST_P(MultiModeFilterResponse, MagnitudeAtAndAroundTheCutoff)
{
    const auto& c = GetParam();
    FilterRig rig(c.mode, 1000.0f, c.q);
    rig.filter.SetParameterValue(MultiModeFilter::kGain, c.gainDb);
    rig.filter.Init(kBlock, kRate);
    const std::vector<float> response = rig.ImpulseResponse();
    for (const auto& p : c.points)
        EXPECT_NEAR(MagnitudeDb(response, p.frequency, kRate), p.expectedDb, p.tolerance) << "at " << p.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MultiModeFilterResponse,
    ::testing::Values(
        ResponseCase{"FirstOrderLowPass", 0, 0.7071f, 0.0f, {{1000, -3.01, 0.05}, {30, 0.0, 0.05}, {10000, -21.0, 1.0}}},
        ResponseCase{"FirstOrderHighPass", 4, 0.7071f, 0.0f, {{1000, -3.01, 0.1}, {20000, 0.0, 0.1}, {100, -20.0, 0.2}}},
        ResponseCase{"LowPassOneStage", 1, 0.70710677f, 0.0f, {{1000, -3.01, 0.05}, {30, 0.0, 0.05}, {4000, -24.3, 1.0}}},
        ResponseCase{"LowPassTwoStages", 2, 0.70710677f, 0.0f, {{1000, -6.02, 0.05}, {30, 0.0, 0.05}, {4000, -48.6, 2.0}}},
        ResponseCase{"LowPassThreeStages", 3, 0.70710677f, 0.0f, {{1000, -9.03, 0.05}, {30, 0.0, 0.05}, {2000, -37.0, 2.0}}},
        ResponseCase{"HighPassOneStage", 5, 0.70710677f, 0.0f, {{1000, -3.01, 0.05}, {15000, 0.0, 0.2}, {250, -24.1, 0.5}}},
        ResponseCase{"HighPassThreeStages", 7, 0.70710677f, 0.0f, {{1000, -9.03, 0.05}, {15000, 0.0, 0.5}, {500, -37.0, 2.0}}},
        ResponseCase{"BandPassOneStageQ2", 9, 2.0f, 0.0f, {{1000, 6.02, 0.05}, {50, -26.0, 0.3}, {20000, -40.0, 3.0}}},
        ResponseCase{"AllPassTwoStages", 13, 2.0f, 0.0f, {{1000, 0.0, 0.01}, {200, 0.0, 0.01}, {9000, 0.0, 0.01}}},
        ResponseCase{"NotchOneStage", 15, 0.70710677f, 0.0f, {{1000, -110.0, 50.0}, {60, 0.0, 0.05}, {16000, 0.0, 0.3}}},
        ResponseCase{"NotchThreeStages", 17, 2.0f, 0.0f, {{1000, -110.0, 50.0}, {200, -0.14, 0.03}, {5000, -0.14, 0.03}}},
        ResponseCase{"PeakPlus12", 18, 1.0f, 12.0f, {{1000, 12.0, 0.05}, {20, 0.0, 0.1}, {18000, 0.0, 0.6}}},
        ResponseCase{"PeakMinus15", 18, 2.0f, -15.0f, {{1000, -15.0, 0.05}, {20, 0.0, 0.05}, {12000, 0.0, 0.3}}}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name); });

TEST(MultiModeFilter, FirstOrderBandPassAttenuatesBothEnds)
{
    FilterRig rig(8, 1000.0f);
    const std::vector<float> response = rig.ImpulseResponse();
    const double middle = MagnitudeDb(response, 2000.0, kRate);
    EXPECT_LT(MagnitudeDb(response, 20.0, kRate), middle - 25.0);
    EXPECT_LT(MagnitudeDb(response, 21000.0, kRate), middle - 20.0);
}

// Comb at 441 Hz: the delay is 100 samples and the gain 0.99 × resonance (Q at its top).
TEST(MultiModeFilter, FeedForwardCombHasPeaksAndNotchesOfItsGain)
{
    FilterRig rig(20);
    rig.filter.SetParameterValue(MultiModeFilter::kCombFreq, 441.0f);
    rig.filter.SetParameterNormalized(MultiModeFilter::kQ, 1.0f);
    rig.filter.Init(kBlock, kRate);
    const std::vector<float> response = rig.ImpulseResponse(20);
    EXPECT_FLOAT_EQ(response[0], 1.0f);
    EXPECT_NEAR(response[100], 0.99f, 1e-6f);
    EXPECT_EQ(response[200], 0.0f);
    EXPECT_NEAR(MagnitudeDb(response, 441.0, kRate), 20.0 * std::log10(1.99), 0.01);
    EXPECT_NEAR(MagnitudeDb(response, 220.5, kRate), 20.0 * std::log10(0.01), 0.1);
}

TEST(MultiModeFilter, FeedbackCombDecaysByItsGainAndIsCompensated)
{
    FilterRig rig(19, 1000.0f, 0.7071f, true);
    rig.filter.SetParameterValue(MultiModeFilter::kCombFreq, 441.0f);
    rig.filter.SetParameterNormalized(MultiModeFilter::kQ, 0.5f);
    rig.filter.Init(kBlock, kRate);
    const std::vector<float> response = rig.ImpulseResponse(20);
    const float g = 0.99f * 0.5f;
    const float e = 1.00086f - 0.5438554f * g + 1.296221f * g * g - 1.560468f * g * g * g;
    EXPECT_NEAR(response[0], e, 1e-4f);
    EXPECT_NEAR(response[100] / response[0], g, 1e-5f);
    EXPECT_NEAR(response[200] / response[100], g, 1e-5f);
}

struct CompensationCase
{
    int mode;
    float q;
    double expectedDb;
};

class MultiModeFilterCompensation : public ::testing::TestWithParam<CompensationCase>
{
};

// Level compensation shifts the whole response by the table's value for the mode and Q.
TEST_P(MultiModeFilterCompensation, ShiftsTheResponseByTheTableValue)
{
    const auto& c = GetParam();
    FilterRig raw(c.mode, 1000.0f, c.q, false);
    FilterRig compensated(c.mode, 1000.0f, c.q, true);
    const double difference = MagnitudeDb(compensated.ImpulseResponse(), 700.0, kRate) -
                              MagnitudeDb(raw.ImpulseResponse(), 700.0, kRate);
    EXPECT_NEAR(difference, c.expectedDb, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Table, MultiModeFilterCompensation,
                         ::testing::Values(CompensationCase{9, 0.5f, 6.0}, CompensationCase{3, 15.0f, -48.0},
                                           CompensationCase{1, 1.25f, -1.0}, CompensationCase{10, 3.75f, -6.0},
                                           CompensationCase{6, 7.5f, -16.5}, CompensationCase{11, 15.0f, -48.0},
                                           CompensationCase{12, 5.0f, 0.0}, CompensationCase{0, 5.0f, 0.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("mode", p.mode, "q", p.q); });

TEST(MultiModeFilter, BandPassOneStageAtQHalfIsCompensatedToUnity)
{
    FilterRig rig(9, 1000.0f, 0.5f, true);
    EXPECT_NEAR(MagnitudeDb(rig.ImpulseResponse(), 1000.0, kRate), 0.0, 0.05);
}

struct BypassCase
{
    int mode;
    float freq;
    bool freqModulated;
    bool bypassed;
};

class MultiModeFilterBypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(MultiModeFilterBypass, FullyOpenFilterPassesTheInputThrough)
{
    const auto& c = GetParam();
    FilterRig rig(c.mode, c.freq);
    rig.filter.SetParameterValue(MultiModeFilter::kConfBypassOnOpen, 1.0f);
    rig.filter.Init(kBlock, kRate);
    rig.block.Fill(3, 0.0f);
    rig.block.SetActive(3, c.freqModulated);
    for (unsigned i = 0; i < kBlock; ++i)
        rig.block.In(0)[i] = std::sin(0.3f * i) * 0.5f;
    rig.Run(3);
    EXPECT_EQ(rig.filter.IsBypassed(), c.bypassed);
    bool identical = true;
    for (unsigned i = 0; i < kBlock; ++i)
        identical = identical && rig.block.Out(0)[i] == rig.block.In(0)[i];
    EXPECT_EQ(identical, c.bypassed);
}

INSTANTIATE_TEST_SUITE_P(Rules, MultiModeFilterBypass,
                         ::testing::Values(BypassCase{1, 20000.0f, false, true}, BypassCase{0, 20000.0f, false, true},
                                           BypassCase{3, 20000.0f, true, false}, BypassCase{5, 20.0f, false, true},
                                           BypassCase{4, 20.0f, false, true}, BypassCase{1, 19000.0f, false, false},
                                           BypassCase{8, 20000.0f, false, false}, BypassCase{9, 20000.0f, false, false}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("mode", p.mode, "at", p.freq, p.freqModulated ? "modulated" : "fixed"); });

TEST(MultiModeFilter, MonoWritesOnlyTheFirstOutputAndStereoFiltersBoth)
{
    FilterRig rig(2, 2000.0f);
    for (unsigned i = 0; i < kBlock; ++i)
    {
        rig.block.In(0)[i] = std::sin(0.2f * i);
        rig.block.In(1)[i] = std::sin(0.2f * i);
    }
    std::fill(rig.block.Out(1), rig.block.Out(1) + kBlock, 42.0f);
    rig.Run(4);
    for (unsigned i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.block.Out(1)[i], 42.0f);

    rig.filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    rig.filter.Init(kBlock, kRate);
    rig.Run(4);
    for (unsigned i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.block.Out(1)[i], rig.block.Out(0)[i]);
}

// Stereo runs both channels a frame in one vector (with fused products on the AVX2 path): each
// channel must come out as a mono filter gives it, exactly on the SSE2 path, within float
// rounding on a wider one, through every stage count and a cutoff and Q that keep moving.
struct StereoCase
{
    const char* name;
    int mode;
};

class MultiModeFilterStereo : public ::testing::TestWithParam<StereoCase>
{
};

TEST_P(MultiModeFilterStereo, EachChannelMatchesAMonoFilter)
{
    const int mode = GetParam().mode;
    FilterRig stereo(mode, 300.0f, 2.0f), left(mode, 300.0f, 2.0f), right(mode, 300.0f, 2.0f);
    stereo.filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    stereo.filter.Init(kBlock, kRate);
    std::uint32_t noise = 1;
    double largest = 0.0, worst = 0.0;
    for (int b = 0; b < 60; ++b)
    {
        const float freq = 300.0f + 150.0f * static_cast<float>(b), q = 0.5f + 0.05f * static_cast<float>(b);
        for (FilterRig* rig : {&stereo, &left, &right})
        {
            rig->filter.SetParameterValue(MultiModeFilter::kFreq, freq);
            rig->filter.SetParameterValue(MultiModeFilter::kQ, q);
        }
        for (unsigned i = 0; i < kBlock; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const float l = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            const float r = std::sin(0.05f * static_cast<float>(b * kBlock + i));
            stereo.block.In(0)[i] = left.block.In(0)[i] = l;
            stereo.block.In(1)[i] = r;
            right.block.In(0)[i] = r;
        }
        for (FilterRig* rig : {&stereo, &left, &right})
            rig->Run(1);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            for (auto [got, expected] : {std::pair{stereo.block.Out(0)[i], left.block.Out(0)[i]},
                                         std::pair{stereo.block.Out(1)[i], right.block.Out(0)[i]}})
            {
                largest = std::max(largest, std::abs(double(expected)));
                worst = std::max(worst, std::abs(double(got) - double(expected)));
                if (Quorvel::ActiveSimdPath() == Quorvel::SimdPath::kSse2)
                {
                    ASSERT_EQ(got, expected) << "block " << b << ", frame " << i;
                }
            }
        }
    }
    EXPECT_LE(worst, 1e-5 * largest) << Quorvel::SimdPathName(Quorvel::ActiveSimdPath());
}

INSTANTIATE_TEST_SUITE_P(Stages, MultiModeFilterStereo,
                         ::testing::Values(StereoCase{"LowPassOneStage", 1}, StereoCase{"LowPassTwoStages", 2},
                                           StereoCase{"LowPassThreeStages", 3}, StereoCase{"HighPassTwoStages", 6},
                                           StereoCase{"BandPassOneStage", 9}, StereoCase{"AllPassTwoStages", 13},
                                           StereoCase{"Peak", 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MultiModeFilter, BypassCopiesTheSecondChannelOnlyInStereo)
{
    for (bool stereo : {false, true})
    {
        FilterRig rig(1, 20000.0f);
        rig.filter.SetParameterValue(MultiModeFilter::kConfBypassOnOpen, 1.0f);
        rig.filter.SetParameterValue(MultiModeFilter::kStereo, stereo ? 1.0f : 0.0f);
        rig.filter.Init(kBlock, kRate);
        rig.block.Fill(1, 0.25f);
        std::fill(rig.block.Out(1), rig.block.Out(1) + kBlock, 42.0f);
        rig.Run(2);
        EXPECT_EQ(rig.block.Out(1)[7], stereo ? 0.25f : 42.0f) << "stereo " << stereo;
    }
}

namespace {

// DC through a wide-open low-pass: the output shows the fade gain directly.
struct FadeRig : FilterRig
{
    FadeRig() : FilterRig(1, 20000.0f)
    {
        filter.SetParameterValue(MultiModeFilter::kConfFadeOnModeChange, 1.0f);
        filter.Init(kBlock, kRate);
        block.Fill(0, 1.0f);
        Run(20);
    }
};

} // namespace

TEST(MultiModeFilterFade, ModeChangeFadesOutSwitchesAndFadesIn)
{
    FadeRig rig;
    const float step = 1.0f / (25.0f * kBlock - 1.0f);
    rig.filter.SetParameterValue(MultiModeFilter::kMode, 2.0f);
    for (int b = 0; b < 25; ++b)
    {
        const std::vector<float> out = rig.Run(1);
        EXPECT_EQ(rig.filter.GetInternalMode(), 1) << "block " << b;
        for (unsigned i = 0; i < kBlock; i += 11)
            ASSERT_NEAR(out[i], 1.0f - (i + kBlock * b) * step, 1e-4f) << "block " << b << " sample " << i;
    }
    EXPECT_NEAR(rig.block.Out(0)[kBlock - 1], 0.0f, 1e-6f);
    EXPECT_EQ(rig.filter.GetFadeState(), 2);

    rig.Run(1);
    EXPECT_EQ(rig.filter.GetInternalMode(), 2);
    rig.Run(23);
    const std::vector<float> last = rig.Run(1);
    EXPECT_NEAR(last[kBlock - 1], 1.0f, 1e-3f);
    EXPECT_EQ(rig.filter.GetFadeState(), 0);
    EXPECT_NEAR(rig.Run(1)[20], 1.0f, 1e-4f);
}

TEST(MultiModeFilterFade, ChangeDuringTheFadeInIsAppliedWithAnotherFade)
{
    FadeRig rig;
    rig.filter.SetParameterValue(MultiModeFilter::kMode, 2.0f);
    rig.Run(30); // fade-out done, mode 2 set up, fading in
    rig.filter.SetParameterValue(MultiModeFilter::kMode, 3.0f);
    rig.Run(20);
    EXPECT_EQ(rig.filter.GetInternalMode(), 2);
    EXPECT_EQ(rig.filter.GetFadeState(), 0); // the fade-in has just ended
    rig.Run(1);
    EXPECT_EQ(rig.filter.GetFadeState(), 1);
    rig.Run(25);
    EXPECT_EQ(rig.filter.GetInternalMode(), 3);
}

TEST(MultiModeFilterFade, WithoutFadingModeChangesAtOnceButBassCompStillFades)
{
    FilterRig rig(1, 20000.0f);
    rig.block.Fill(0, 1.0f);
    rig.Run(5);
    rig.filter.SetParameterValue(MultiModeFilter::kMode, 3.0f);
    rig.Run(1);
    EXPECT_EQ(rig.filter.GetInternalMode(), 3);
    EXPECT_EQ(rig.filter.GetFadeState(), 0);

    rig.filter.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    rig.Run(1);
    EXPECT_EQ(rig.filter.GetFadeState(), 1);
    rig.Run(60);
    EXPECT_EQ(rig.filter.GetFadeState(), 0);
    EXPECT_NEAR(rig.block.Out(0)[10], 1.0f, 1e-2f); // saturating stages now
}

// A mode change made while the filter is bypassed fully open must still take effect.
TEST(MultiModeFilterFade, ModeChangeWhileBypassedCompletes)
{
    FadeRig rig;
    rig.filter.SetParameterValue(MultiModeFilter::kConfBypassOnOpen, 1.0f);
    rig.Run(2);
    ASSERT_TRUE(rig.filter.IsBypassed());
    rig.filter.SetParameterValue(MultiModeFilter::kMode, 9.0f); // band-pass: never bypassed
    rig.Run(60);
    EXPECT_EQ(rig.filter.GetInternalMode(), 9);
    EXPECT_FALSE(rig.filter.IsBypassed());
}

struct FmCase
{
    const char* name;
    bool audioRate;
    float amount;
    bool sourcePresent;
    bool sourceActive;
    float source;
    float expectedCutoff;
};

void PrintTo(const FmCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiModeFilterFM : public ::testing::TestWithParam<FmCase>
{
};

// The cutoff follows 2^(10 × amount × FM signal) × the cutoff; an absent or inactive FM source
// and an amount of 0 mean no FM at all.
TEST_P(MultiModeFilterFM, CutoffFollowsTheSourceOnlyWhenItIsThere)
{
    const auto& c = GetParam();
    FilterRig rig(1, 1000.0f);
    rig.filter.SetParameterValue(MultiModeFilter::kFMAmount, c.amount);
    rig.filter.SetParameterValue(MultiModeFilter::kConfFMAudioRate, c.audioRate ? 1.0f : 0.0f);
    rig.filter.Init(kBlock, kRate);
    rig.block.Fill(2, c.source);
    rig.block.SetActive(2, c.sourceActive);
    if (!c.sourcePresent)
        rig.block.Detach(2);
    rig.block.Fill(0, 0.5f);
    rig.Run(200);
    EXPECT_NEAR(rig.filter.GetCutoff(), c.expectedCutoff, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiModeFilterFM,
                         ::testing::Values(FmCase{"BlockRate", false, 0.5f, true, true, 0.1f, 1414.2136f},
                                           FmCase{"AudioRate", true, 0.5f, true, true, 0.1f, 1414.2136f},
                                           FmCase{"DownToTheFloor", false, 1.0f, true, true, -1.0f, 20.0f},
                                           FmCase{"ClampedAt20k", true, 1.0f, true, true, 1.0f, 20000.0f},
                                           FmCase{"AmountZero", true, 0.0f, true, true, 0.1f, 1000.0f},
                                           FmCase{"SourceAbsent", true, 1.0f, false, true, 0.1f, 1000.0f},
                                           FmCase{"SourceInactive", false, 1.0f, true, false, 0.1f, 1000.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name); });

TEST(MultiModeFilter, AudioRateFMChangesTheSoundPerSample)
{
    FilterRig plain(1, 500.0f);
    FilterRig modulated(1, 500.0f);
    modulated.filter.SetParameterValue(MultiModeFilter::kFMAmount, 0.3f);
    modulated.filter.SetParameterValue(MultiModeFilter::kConfFMAudioRate, 1.0f);
    modulated.filter.Init(kBlock, kRate);
    for (FilterRig* rig : {&plain, &modulated})
    {
        rig->block.SetActive(2, true);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            rig->block.In(0)[i] = (i % 8) < 4 ? 0.5f : -0.5f;
            rig->block.In(2)[i] = (i % 22) < 11 ? 1.0f : -1.0f;
        }
    }
    const std::vector<float> a = plain.Run(20);
    const std::vector<float> b = modulated.Run(20);
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference += std::fabs(a[i] - b[i]);
    EXPECT_GT(difference / a.size(), 0.01);
    for (float v : b)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(MultiModeFilter, SaturatingBandPassStaysBoundedAndFinite)
{
    FilterRig rig(11, 800.0f, 15.0f, true);
    rig.filter.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    rig.filter.Init(kBlock, kRate);
    for (unsigned i = 0; i < kBlock; ++i)
        rig.block.In(0)[i] = (i % 16) < 8 ? 4.0f : -4.0f;
    for (float v : rig.Run(400))
    {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LT(std::fabs(v), 100.0f);
    }
}

TEST(MultiModeFilterModes, EmptyOrUnknownModeListsAreRefused)
{
    MultiModeFilter filter;
    EXPECT_THROW(filter.SetAvailableModes({}), Quorvel::CException);
    EXPECT_THROW(filter.SetAvailableModes({1, 21}), Quorvel::CException);
    EXPECT_THROW(filter.SetAvailableModes({-1}), Quorvel::CException);
    EXPECT_EQ(filter.GetAvailableModes().size(), 21u);
}

TEST(MultiModeFilterModes, ListRestrictsModeAndIsFixedOncePrepared)
{
    MultiModeFilter filter;
    filter.SetAvailableModes({5, 18, 9});
    EXPECT_EQ(filter.GetModePosition(18), 1.0f);
    EXPECT_EQ(filter.GetModePosition(1), -1.0f);
    filter.SetParameterNormalized(MultiModeFilter::kMode, 1.0f);
    EXPECT_EQ(filter.GetParameterValue(MultiModeFilter::kMode), 2.0f);

    filter.Init(kBlock, kRate);
    BlockHarness block(7, 2, kBlock);
    RunModuleBlock(filter, block.Context());
    EXPECT_EQ(filter.GetInternalMode(), 9);

    filter.SetAvailableModes({1});
    EXPECT_EQ(filter.GetAvailableModes().size(), 3u);
    // A plain value beyond the list still selects one of its entries.
    filter.SetParameterValue(MultiModeFilter::kMode, 7.0f);
    RunModuleBlock(filter, block.Context());
    EXPECT_EQ(filter.GetInternalMode(), 9);
}

TEST(MsToOnePoleCoef, WritesTheCoefficientIntoItsSlot)
{
    float destination[2] = {-1.0f, -1.0f};
    MsToOnePoleCoef(10.0f, destination, 48000.0f);
    EXPECT_NEAR(destination[0], 1.0f - std::exp(-1.0f / 480.0f), 1e-7f);
    EXPECT_EQ(destination[1], -1.0f);
    MsToOnePoleCoefSecond(0.0f, destination, 48000.0f);
    EXPECT_EQ(destination[1], 1.0f);
}
