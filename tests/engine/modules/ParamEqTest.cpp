#include "engine/modules/ParamEq.h"

#include "basictools/RealFftPlan.h"
#include "engine/dsp/BlockHarness.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;

namespace {

constexpr unsigned kBlock = 44;
constexpr float kRate = 44100.0f;
constexpr unsigned kFftLength = 8192;

using Eq8 = ParamEq<8>;
using Eq3 = ParamEq<3>;

struct BandSetting
{
    unsigned band;
    int mode;
    float gainDb;
    float cutoff;
    float q;
};

template <unsigned N>
void SetBand(ParamEq<N>& eq, const BandSetting& s)
{
    eq.SetParameterValue(ParamEq<N>::OnIndex(s.band), 1.0f);
    eq.SetParameterValue(ParamEq<N>::ModeIndex(s.band), static_cast<float>(s.mode));
    eq.SetParameterValue(ParamEq<N>::GainIndex(s.band), s.gainDb);
    eq.SetParameterValue(ParamEq<N>::CutoffIndex(s.band), s.cutoff);
    eq.SetParameterValue(ParamEq<N>::QIndex(s.band), s.q);
}

template <unsigned N>
void RunBlock(ParamEq<N>& eq, BlockHarness& block)
{
    RunModuleBlock(eq, block.Context());
}

// Impulse response of output `channel` over kFftLength frames, in blocks of kBlock.
template <unsigned N>
std::vector<float> ImpulseResponse(ParamEq<N>& eq, BlockHarness& block, unsigned channel = 0)
{
    std::vector<float> response;
    for (unsigned b = 0; response.size() < kFftLength; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < kBlock; ++i)
                block.In(c)[i] = (b == 0 && i == 0) ? 1.0f : 0.0f;
        RunBlock(eq, block);
        for (unsigned i = 0; i < kBlock && response.size() < kFftLength; ++i)
            response.push_back(block.Out(channel)[i]);
    }
    return response;
}

// Magnitudes in dB of every bin of a response, through the engine's real FFT.
std::vector<double> SpectrumDb(const std::vector<float>& response)
{
    Quorvel::RealFftPlan plan;
    plan.SetLength(kFftLength);
    plan.Init();
    std::vector<float> in(response), out(kFftLength + 2);
    ippsFFTFwd_RToCCS_32f(in.data(), out.data(), plan.Spec(), plan.WorkBuffer());
    std::vector<double> db(kFftLength / 2 + 1);
    for (unsigned k = 0; k <= kFftLength / 2; ++k)
        db[k] = 20.0 * std::log10(std::max(std::hypot(out[2 * k], out[2 * k + 1]), 1e-12f));
    return db;
}

double At(const std::vector<double>& db, double frequency)
{
    return db[static_cast<std::size_t>(std::lround(frequency * kFftLength / kRate))];
}

struct Probe
{
    double frequency;
    double expectedDb;
    double toleranceDb;
};

struct ResponseCase
{
    const char* name;
    BandSetting band;
    float scale;
    std::vector<Probe> probes;
};

class ParamEqResponse : public ::testing::TestWithParam<ResponseCase>
{
};

} // namespace

TEST(ParamEq, ParametersAndChannelsFollowTheBandCount)
{
    Eq3 eq3("ParamEq");
    Eq8 eq8("ParamEq");
    EXPECT_EQ(eq3.GetParameterCount(), 18u);
    EXPECT_EQ(eq8.GetParameterCount(), 43u);
    EXPECT_EQ(eq3.GetInputCount(), 12u);
    EXPECT_EQ(eq8.GetInputCount(), 27u);
    EXPECT_EQ(eq8.GetOutputCount(), 2u);

    const struct
    {
        Module* eq;
        unsigned index;
        const char* name;
    } names[] = {
        {&eq3, 0, "ParamEq_Stereo"}, {&eq3, 1, "ParamEq_Scale"},    {&eq3, 2, "ParamEq_SmoothOn"},
        {&eq3, 3, "ParamEq_On1"},    {&eq3, 6, "ParamEq_Mode1"},    {&eq3, 11, "ParamEq_Gain3"},
        {&eq3, 14, "ParamEq_Cutoff3"}, {&eq3, 17, "ParamEq_Q3"},    {&eq8, 10, "ParamEq_On8"},
        {&eq8, 11, "ParamEq_Mode1"}, {&eq8, 19, "ParamEq_Gain1"},   {&eq8, 34, "ParamEq_Cutoff8"},
        {&eq8, 35, "ParamEq_Q1"},    {&eq8, 42, "ParamEq_Q8"},
    };
    for (const auto& n : names)
    {
        char text[64];
        ParamNameBuffer buffer(text, sizeof text);
        n.eq->GetParameterName(n.index, buffer);
        EXPECT_EQ(buffer.View(), n.name) << n.index;
    }

    // Every parameter starts at the first value of its range; "Stereo" is switched on.
    EXPECT_EQ(eq8.GetParameterValue(Eq8::kStereo), 1.0f);
    EXPECT_EQ(eq8.GetParameterValue(Eq8::GainIndex(0)), -20.0f);
    EXPECT_EQ(eq8.GetParameterValue(Eq8::CutoffIndex(7)), 20.0f);
    EXPECT_NEAR(eq8.GetParameterValue(Eq8::QIndex(3)), 0.1f, 1e-6f);
    EXPECT_EQ(eq8.GetParameterValue(Eq8::ModeIndex(0)), 0.0f);
    eq8.SetParameterNormalized(Eq8::ModeIndex(0), 1.0f);
    EXPECT_EQ(eq8.GetParameterValue(Eq8::ModeIndex(0)), 5.0f);
}

TEST_P(ParamEqResponse, MeasuredMagnitudeMatchesTheBandShape)
{
    Quorvel::test::FlushDenormals ftz;
    const ResponseCase& c = GetParam();
    Eq8 eq("ParamEq");
    SetBand(eq, c.band);
    eq.SetParameterValue(Eq8::kScale, c.scale);
    eq.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    const auto db = SpectrumDb(ImpulseResponse(eq, block));
    for (const Probe& p : c.probes)
        EXPECT_NEAR(At(db, p.frequency), p.expectedDb, p.toleranceDb) << c.name << " at " << p.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Bands, ParamEqResponse,
    ::testing::Values(
        ResponseCase{"LowPass", {0, Eq8::kLowPass, 0.0f, 1000.0f, 0.70710678f}, 1.0f,
                     {{100.0, 0.0, 0.1}, {1000.0, -3.01, 0.1}, {10000.0, -43.3, 0.3}}},
        ResponseCase{"HighPass", {2, Eq8::kHighPass, 0.0f, 1000.0f, 0.70710678f}, 1.0f,
                     {{100.0, -40.0, 0.5}, {1000.0, -3.01, 0.1}, {15000.0, 0.0, 0.1}}},
        ResponseCase{"BandPassPeaksAtQ", {1, Eq8::kBandPass, 0.0f, 2000.0f, 4.0f}, 1.0f,
                     {{2000.0, 12.04, 0.1}, {200.0, -20.0, 0.2}}},
        ResponseCase{"BellPlus6", {4, Eq8::kBell, 6.0f, 1000.0f, 1.0f}, 1.0f,
                     {{1000.0, 6.0, 0.05}, {30.0, 0.0, 0.1}, {18000.0, 0.0, 0.1}}},
        ResponseCase{"BellScaleZeroIsFlat", {4, Eq8::kBell, 6.0f, 1000.0f, 1.0f}, 0.0f,
                     {{1000.0, 0.0, 0.01}, {100.0, 0.0, 0.01}, {10000.0, 0.0, 0.01}}},
        ResponseCase{"BellScaleHalvesTheGain", {7, Eq8::kBell, -12.0f, 3000.0f, 2.0f}, 0.5f,
                     {{3000.0, -6.0, 0.05}, {300.0, 0.0, 0.2}}},
        ResponseCase{"LowShelfCut", {0, Eq8::kLowShelf, -20.0f, 1000.0f, 0.70710678f}, 1.0f,
                     {{20.0, -20.0, 0.2}, {1000.0, -10.0, 0.2}, {18000.0, 0.0, 0.2}}},
        ResponseCase{"HighShelfCut", {3, Eq8::kHighShelf, -20.0f, 1000.0f, 0.70710678f}, 1.0f,
                     {{20.0, 0.0, 0.2}, {1000.0, -10.0, 0.2}, {18000.0, -20.0, 0.3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParamEq, BandsRunInSeries)
{
    Quorvel::test::FlushDenormals ftz;
    Eq8 eq("ParamEq");
    SetBand(eq, {1, Eq8::kBell, 6.0f, 1000.0f, 1.0f});
    SetBand(eq, {6, Eq8::kBell, 6.0f, 1000.0f, 1.0f});
    SetBand(eq, {3, Eq8::kHighShelf, 10.0f, 8000.0f, 0.70710678f});
    eq.SetParameterValue(Eq8::kScale, 1.0f);
    eq.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    const auto left = SpectrumDb(ImpulseResponse(eq, block, 0));
    EXPECT_NEAR(At(left, 1000.0), 12.0, 0.3);
    EXPECT_NEAR(At(left, 20000.0), 10.0, 0.3);
    eq.ResetModule(false);
    const auto right = SpectrumDb(ImpulseResponse(eq, block, 1));
    EXPECT_NEAR(At(right, 1000.0), 12.0, 0.3);
}

// All bands off: the input passes unchanged. "Stereo" off: only channel 0 is filtered and
// output 1 keeps whatever it held.
TEST(ParamEq, BypassAndMonoLeaveTheRightChannelAlone)
{
    Eq3 eq("ParamEq");
    eq.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    for (unsigned i = 0; i < kBlock; ++i)
    {
        block.In(0)[i] = std::sin(0.3f * static_cast<float>(i));
        block.In(1)[i] = std::cos(0.2f * static_cast<float>(i));
    }
    RunBlock(eq, block);
    for (unsigned i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(block.Out(0)[i], block.In(0)[i]);
        EXPECT_EQ(block.Out(1)[i], block.In(1)[i]);
    }

    SetBand(eq, {0, Eq3::kLowPass, 0.0f, 200.0f, 0.7f});
    eq.SetParameterNormalized(Eq3::kStereo, 0.0f);
    std::fill(block.Out(1), block.Out(1) + kBlock, 7.0f);
    RunBlock(eq, block);
    float difference = 0.0f;
    for (unsigned i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(block.Out(1)[i], 7.0f);
        difference = std::max(difference, std::fabs(block.Out(0)[i] - block.In(0)[i]));
    }
    EXPECT_GT(difference, 0.1f);
}

// Switching a band off and on clears its state (no ringing from before) and takes its
// coefficients without a ramp; a mode change does the same, so a bell switched to a low-pass
// measures exactly like an equalizer built as that low-pass.
TEST(ParamEq, SwitchingBandsClearsStateAndJumpsCoefficients)
{
    Quorvel::test::FlushDenormals ftz;
    Eq8 eq("ParamEq");
    SetBand(eq, {2, Eq8::kBell, 20.0f, 200.0f, 10.0f});
    eq.SetParameterValue(Eq8::kScale, 1.0f);
    eq.Init(kBlock, kRate);
    BlockHarness block(2, 2, kBlock);
    for (int b = 0; b < 20; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < kBlock; ++i)
                block.In(c)[i] = std::sin(0.0285f * static_cast<float>(b * kBlock + i));
        RunBlock(eq, block);
    }
    block.Fill(0, 0.0f);
    block.Fill(1, 0.0f);
    eq.SetParameterValue(Eq8::OnIndex(2), 0.0f);
    RunBlock(eq, block);
    eq.SetParameterValue(Eq8::OnIndex(2), 1.0f);
    RunBlock(eq, block);
    for (unsigned i = 0; i < kBlock; ++i)
        ASSERT_EQ(block.Out(0)[i], 0.0f);

    eq.SetParameterValue(Eq8::ModeIndex(2), static_cast<float>(Eq8::kLowPass));
    const auto switched = ImpulseResponse(eq, block);
    Eq8 fresh("ParamEq");
    SetBand(fresh, {2, Eq8::kLowPass, 20.0f, 200.0f, 10.0f});
    fresh.SetParameterValue(Eq8::kScale, 1.0f);
    fresh.Init(kBlock, kRate);
    BlockHarness freshBlock(2, 2, kBlock);
    const auto reference = ImpulseResponse(fresh, freshBlock);
    for (unsigned i = 0; i < kFftLength; ++i)
        ASSERT_EQ(switched[i], reference[i]) << i;
    // k = 1 / (2Q): a resonant low-pass peaking near Q (20 dB) at the cutoff.
    EXPECT_NEAR(At(SpectrumDb(switched), 200.0), 20.0, 0.2);
}

// A modulation input moves exactly its band's parameter: the first sample of the block is added
// to the normalized value.
TEST(ParamEq, ModulationInputsMoveTheirBand)
{
    Quorvel::test::FlushDenormals ftz;
    struct Case
    {
        unsigned input;
        Probe probe;
    };
    const Case cases[] = {
        // Gain of band 5: -20 dB + 0.75 x 40 dB = +10 dB.
        {Eq8::GainInput(4), {1000.0, 10.0, 0.1}},
        // Cutoff of band 5 raised from 1000 Hz by 0.1 x 19980 Hz: the bell sits at 2998 Hz.
        {Eq8::CutoffInput(4), {2998.0, -10.0, 0.1}},
        // Scale at 0 plus 0.5: half of -10 dB.
        {Eq8::kScaleInput, {1000.0, -5.0, 0.1}},
        // An input of another band changes nothing.
        {Eq8::GainInput(3), {1000.0, -10.0, 0.1}},
    };
    for (const Case& c : cases)
    {
        Eq8 eq("ParamEq");
        SetBand(eq, {4, Eq8::kBell, -10.0f, 1000.0f, 1.0f});
        eq.SetParameterValue(Eq8::kScale, c.input == Eq8::kScaleInput ? 0.0f : 1.0f);
        eq.Init(kBlock, kRate);
        BlockHarness block(Eq8::NumInputs, 2, kBlock);
        block.SetActive(c.input, true);
        block.Fill(c.input, c.input == Eq8::GainInput(4) ? 0.5f : (c.input == Eq8::CutoffInput(4) ? 0.1f : 0.5f));
        const auto db = SpectrumDb(ImpulseResponse(eq, block));
        EXPECT_NEAR(At(db, c.probe.frequency), c.probe.expectedDb, c.probe.toleranceDb) << "input " << c.input;
    }
}

// A cutoff step is spread over the next block without smoothing; with "SmoothOn" it glides
// over several blocks (4 ms time constant), so a high tone fades out more slowly.
TEST(ParamEq, SmoothingGlidesACutoffStep)
{
    Quorvel::test::FlushDenormals ftz;
    auto runStep = [](bool smooth) {
        Eq8 eq("ParamEq");
        SetBand(eq, {0, Eq8::kLowPass, 0.0f, 20000.0f, 0.7f});
        eq.SetParameterValue(Eq8::kSmoothOn, smooth ? 1.0f : 0.0f);
        eq.Init(kBlock, kRate);
        BlockHarness block(2, 2, kBlock);
        std::vector<double> rms;
        for (int b = 0; b < 80; ++b)
        {
            if (b == 20)
                eq.SetParameterValue(Eq8::CutoffIndex(0), 200.0f);
            for (unsigned i = 0; i < kBlock; ++i)
                block.In(0)[i] = block.In(1)[i] = std::sin(2.0f * static_cast<float>(b * kBlock + i));
            RunBlock(eq, block);
            double sum = 0.0;
            for (unsigned i = 0; i < kBlock; ++i)
                sum += block.Out(0)[i] * block.Out(0)[i];
            rms.push_back(std::sqrt(sum / kBlock));
        }
        return rms;
    };
    const auto direct = runStep(false);
    const auto smooth = runStep(true);
    // Before the step both pass the tone; the step block itself ramps in both.
    EXPECT_NEAR(direct[19], smooth[19], 1e-6);
    // One block after the step the direct filter is already closed; the smoothed one not yet.
    EXPECT_LT(direct[22], 0.03);
    EXPECT_GT(smooth[22], 5.0 * direct[22]);
    // Both settle on the same response.
    EXPECT_NEAR(direct[79], smooth[79], 0.001);
}

TEST(ParamEq, ProcessingAllocatesNothing)
{
    Quorvel::test::FlushDenormals ftz;
    Eq8 eq("ParamEq");
    for (unsigned b = 0; b < 8; ++b)
        SetBand(eq, {b, static_cast<int>(b % 6), 6.0f, 100.0f * static_cast<float>(b + 1), 1.0f});
    eq.SetParameterValue(Eq8::kScale, 1.0f);
    eq.SetParameterValue(Eq8::kSmoothOn, 1.0f);
    eq.Init(kBlock, kRate);
    BlockHarness block(Eq8::NumInputs, 2, kBlock);
    for (unsigned i = 2; i < Eq8::NumInputs; ++i)
    {
        block.SetActive(i, true);
        block.Fill(i, 0.01f);
    }
    Quorvel::test::AllocationCounter counter;
    for (int b = 0; b < 2000; ++b)
    {
        for (unsigned i = 0; i < kBlock; ++i)
            block.In(0)[i] = block.In(1)[i] = std::sin(0.05f * static_cast<float>(b * kBlock + i));
        if (b % 50 == 0)
        {
            eq.SetParameterNormalized(Eq8::CutoffIndex(b % 8), 0.001f * static_cast<float>(b % 500));
            eq.SetParameterNormalized(Eq8::ModeIndex((b / 50) % 8), 0.17f * static_cast<float>((b / 50) % 6));
            eq.SetParameterNormalized(Eq8::OnIndex((b / 100) % 8), (b / 100) % 2 ? 0.0f : 1.0f);
            eq.SetParameterNormalized(Eq8::kStereo, (b / 400) % 2 ? 0.0f : 1.0f);
        }
        if (b % 700 == 0)
            eq.ResetModule(b % 1400 == 0);
        RunBlock(eq, block);
    }
    EXPECT_EQ(counter.Count(), 0u);
}
