#include "engine/processor/TableLFOSimple.h"
#include "engine/processor/TremoloLfo.h"
#include "engine/processor/TremoloWaveform.h"

#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Quorvel::dsp::IGenerator;
using Quorvel::dsp::ModuleProcessContext;
using Quorvel::dsp::TableLFOSimple;
using Quorvel::dsp::TremoloWaveform;

TEST(TremoloWaveform, PassesThroughItsKnownRows)
{
    struct Row
    {
        int sample;
        float value;
    };
    const Row rows[] = {{0, 0.97371f},     {128, 0.96139f},   {256, 0.76388f},   {384, 0.50876f},
                        {512, 0.22231f},   {640, -0.08401f},  {768, -0.41503f},  {896, -0.73327f},
                        {1024, -0.96813f}, {1152, -0.97127f}, {1280, -0.79001f}, {1408, -0.52012f},
                        {1536, -0.23282f}, {1664, 0.07974f},  {1792, 0.41126f},  {1920, 0.73662f},
                        {2047, 0.97371f}};
    const auto& wave = TremoloWaveform();
    for (const Row& row : rows)
        EXPECT_NEAR(wave[row.sample], row.value, 5e-6f) << "sample " << row.sample;
}

TEST(TremoloWaveform, ExtremesCrossingsAndShape)
{
    const auto& wave = TremoloWaveform();
    const auto maximum = std::max_element(wave.begin(), wave.end());
    const auto minimum = std::min_element(wave.begin(), wave.end());
    EXPECT_EQ(maximum - wave.begin(), 41);
    EXPECT_FLOAT_EQ(*maximum, 1.0f);
    EXPECT_EQ(minimum - wave.begin(), 1082);
    EXPECT_FLOAT_EQ(*minimum, -0.9959981f);

    EXPECT_GT(wave[607], 0.0f);
    EXPECT_LT(wave[608], 0.0f);
    EXPECT_LT(wave[1629], 0.0f);
    EXPECT_GT(wave[1634], 0.0f);
    const auto positive = std::count_if(wave.begin(), wave.end(), [](float v) { return v > 0.0f; });
    EXPECT_NEAR(static_cast<double>(positive) / 2048.0, 0.499, 0.0005);

    // Smooth: no kinks (the second difference of a cosine of this period is about 1e-5).
    double largestCurvature = 0.0;
    for (int i = 1; i + 1 < 2048; ++i)
        largestCurvature = std::max(largestCurvature, std::fabs(double(wave[i + 1]) - 2.0 * wave[i] + wave[i - 1]));
    EXPECT_LT(largestCurvature, 5e-5);
}

// The wave as the LFO reads it at a phase (linear interpolation, wrapping).
float WaveAt(double phase)
{
    const auto& wave = TremoloWaveform();
    const double a = (phase - std::floor(phase)) * 2048.0;
    const int j = static_cast<int>(a);
    const double f = a - j;
    return static_cast<float>(wave[j & 2047] + (wave[(j + 1) & 2047] - wave[j & 2047]) * f);
}

// Both tremolo sides lock to the song position and run 0.4485 of a cycle apart.
TEST(TremoloLfo, SidesAreSyncedToSongPositionAndApart)
{
    Quorvel::test::FlushDenormals flush;
    constexpr float kRate = 44100.0f;
    constexpr unsigned kBlock = 44;
    constexpr float kTempo = 120.0f;
    TableLFOSimple left("LFO_L");
    TableLFOSimple right("LFO_R");
    Quorvel::dsp::SetUpTremoloLfo(left, 0.0f);
    Quorvel::dsp::SetUpTremoloLfo(right, 0.4485f);
    // Synced, one cycle per whole note (entry 9 of the 25 synced rates).
    const float wholeNote = (9.0f + 0.5f) / 25.0f;
    for (TableLFOSimple* lfo : {&left, &right})
    {
        lfo->SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
        lfo->SetParameterNormalized(IGenerator::kRateSynced, wholeNote);
        lfo->Init(kBlock, kRate);
    }
    ASSERT_FLOAT_EQ(left.GetParameterValue(IGenerator::kMode), 2.0f);

    std::vector<float> l(kBlock + 4), r(kBlock + 4);
    float* lOut[] = {l.data()};
    float* rOut[] = {r.data()};
    ModuleProcessContext context;
    context.mFrameCount = kBlock;
    context.mOutputCount = 1;
    context.mTempo = kTempo;
    context.mTransportPlaying = true;
    const double beatsPerFrame = kTempo / 60.0 / kRate;
    double position = 10.3; // the transport starts in the middle of a cycle
    float largestError = 0.0f;
    for (int block = 0; block < 2000; ++block)
    {
        context.mSongPosition = static_cast<float>(position);
        context.mOutputs = lOut;
        Quorvel::dsp::RunModuleBlock(left, context);
        context.mOutputs = rOut;
        Quorvel::dsp::RunModuleBlock(right, context);
        if (block >= 2)
            for (unsigned i = 0; i < kBlock; ++i)
            {
                const double cycle = (position + i * beatsPerFrame) / 4.0;
                largestError = std::max(largestError, std::fabs(l[i] - WaveAt(cycle)));
                largestError = std::max(largestError, std::fabs(r[i] - WaveAt(cycle + 0.4485)));
            }
        position += kBlock * beatsPerFrame;
    }
    EXPECT_LT(largestError, 2e-3f);
}

TEST(TremoloLfo, SyncedRatesAndRateRange)
{
    TableLFOSimple lfo("LFO_L");
    Quorvel::dsp::SetUpTremoloLfo(lfo, 0.0f);
    const auto& rates = lfo.GetSyncedRates();
    ASSERT_EQ(rates.size(), 25u);
    EXPECT_FLOAT_EQ(rates.front(), 8.0f);
    EXPECT_FLOAT_EQ(rates[2], 16.0f / 3.0f);
    EXPECT_FLOAT_EQ(rates.back(), 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterValue(IGenerator::kRateUnSynced), 0.945f);
    lfo.SetParameterNormalized(IGenerator::kRateUnSynced, 1.0f);
    EXPECT_NEAR(lfo.GetParameterValue(IGenerator::kRateUnSynced), 11.05f, 1e-4f);
    EXPECT_EQ(lfo.Table(), TremoloWaveform());
}

// Blocks that only move the phase on (nobody hears the wave) leave the tremolo exactly where
// rendered blocks would: the first rendered block after them is the same to the bit, free
// running or locked to a playing transport, whatever the rate moved to meanwhile.
TEST(TremoloLfo, PhaseOnlyBlocksWakeBitIdentical)
{
    Quorvel::test::FlushDenormals flush;
    constexpr unsigned kBlock = 44;
    struct Case
    {
        const char* name;
        bool synced;
        bool playing;
    };
    const Case cases[] = {{"free", false, false}, {"synced, transport stopped", true, false},
                          {"synced, transport playing", true, true}};
    for (const Case& c : cases)
    {
        TableLFOSimple always("LFO_L");
        TableLFOSimple sleeper("LFO_L");
        for (TableLFOSimple* lfo : {&always, &sleeper})
        {
            Quorvel::dsp::SetUpTremoloLfo(*lfo, 0.4485f);
            lfo->SetParameterNormalized(IGenerator::kMidiSync, c.synced ? 1.0f : 0.0f);
            lfo->SetParameterNormalized(IGenerator::kRateUnSynced, 0.37f);
            lfo->Init(kBlock, 44100.0f);
        }
        std::vector<float> a(kBlock), b(kBlock);
        float* aOut[] = {a.data()};
        float* bOut[] = {b.data()};
        ModuleProcessContext context;
        context.mFrameCount = kBlock;
        context.mOutputCount = 1;
        context.mTempo = 97.0f;
        context.mTransportPlaying = c.playing;
        double position = 3.1;
        int mismatches = 0;
        for (int block = 0; block < 3000; ++block)
        {
            // Asleep for most of it; the rate moves while asleep.
            const bool asleep = block >= 100 && block < 2900;
            if (block == 1500)
                for (TableLFOSimple* lfo : {&always, &sleeper})
                    lfo->SetParameterNormalized(IGenerator::kRateUnSynced, 0.81f);
            sleeper.SetPhaseOnly(asleep);
            context.mSongPosition = static_cast<float>(position);
            context.mOutputs = aOut;
            Quorvel::dsp::RunModuleBlock(always, context);
            context.mOutputs = bOut;
            Quorvel::dsp::RunModuleBlock(sleeper, context);
            if (!asleep)
                for (unsigned i = 0; i < kBlock; ++i)
                    mismatches += a[i] != b[i] ? 1 : 0;
            position += kBlock * 97.0 / 60.0 / 44100.0;
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

} // namespace
