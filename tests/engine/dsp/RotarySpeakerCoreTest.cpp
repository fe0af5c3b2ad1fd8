#include "engine/dsp/RotarySpeakerCore.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using Quorvel::dsp::RotarySpeakerCore;
using P = RotarySpeakerCore::Parameter;

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

struct DenormalsFlushed
{
    unsigned saved = _mm_getcsr();
    DenormalsFlushed() { _mm_setcsr(saved | 0x8040); }
    ~DenormalsFlushed() { _mm_setcsr(saved); }
};

// Runs a core block by block over a generated mono input, collecting both outputs.
struct Rig
{
    std::unique_ptr<RotarySpeakerCore> core = std::make_unique<RotarySpeakerCore>();
    std::vector<float> left, right;
    double phase = 0.0;

    explicit Rig(unsigned maxBlock = kBlock) { core->SetSampleRate(maxBlock, kRate); }

    // `frequency` 0 gives silence.
    void Run(std::size_t blocks, double frequency, const std::function<void(std::size_t)>& beforeBlock = {})
    {
        alignas(16) float in[kBlock], l[kBlock], r[kBlock];
        for (std::size_t b = 0; b < blocks; ++b)
        {
            if (beforeBlock)
                beforeBlock(b);
            for (unsigned i = 0; i < kBlock; ++i)
            {
                in[i] = frequency > 0.0 ? static_cast<float>(0.3 * std::sin(phase)) : 0.0f;
                phase += 2.0 * std::numbers::pi * frequency / kRate;
            }
            core->Process(kBlock, in, l, r);
            left.insert(left.end(), l, l + kBlock);
            right.insert(right.end(), r, r + kBlock);
        }
    }
};

std::size_t Blocks(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate / kBlock);
}

// RMS over consecutive windows.
std::vector<double> Envelope(const std::vector<float>& x, std::size_t from, std::size_t window)
{
    std::vector<double> e;
    for (std::size_t start = from; start + window <= x.size(); start += window)
    {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        e.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return e;
}

// The lag (in envelope windows) of the highest autocorrelation peak between minLag and maxLag.
double DominantPeriod(std::vector<double> e, std::size_t minLag, std::size_t maxLag)
{
    double mean = 0.0;
    for (double v : e)
        mean += v;
    mean /= static_cast<double>(e.size());
    for (double& v : e)
        v -= mean;
    std::size_t best = minLag;
    double bestValue = -1e30;
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        for (std::size_t i = 0; i + lag < e.size(); ++i)
            r[lag] += e[i] * e[i + lag];
        r[lag] /= static_cast<double>(e.size() - lag);
    }
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > bestValue)
        {
            bestValue = r[lag];
            best = lag;
        }
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double d = a - 2.0 * b + c;
    return static_cast<double>(best) + (d != 0.0 ? 0.5 * (a - c) / d : 0.0);
}

struct RotorCase
{
    const char* name;
    float balance;     // 0 horn only, 1 drum only
    double toneHz;     // in the rotor's band
    bool fast;
    double expectedHz; // rotor speed
};

class RotaryModulation : public testing::TestWithParam<RotorCase>
{
};

// A tone through one rotor comes out with an amplitude modulation whose period is the rotor's
// turn: 1 / speed.
TEST_P(RotaryModulation, AmplitudeModulationPeriodIsOneTurn)
{
    DenormalsFlushed ftz;
    const RotorCase c = GetParam();
    Rig rig;
    RotarySpeakerCore& core = *rig.core;
    core.SetParameter(P::kActive, 1);
    core.SetParameter(P::kDrumMode, 2);
    core.SetParameter(P::kBrake, 0);
    core.SetParameter(P::kSpeedSwitch, c.fast ? 1.0f : 0.0f);
    core.SetParameter(P::kBalance, c.balance);
    core.SetParameter(P::kEffectAmount, 1.0f);
    core.SetParameter(P::kHornAcceleration, 1.0f); // reach the speed quickly
    core.SetParameter(P::kDrumAcceleration, 1.0f);
    const double measureSeconds = c.fast ? 2.0 : 8.0;
    rig.Run(Blocks(3.0 + measureSeconds), c.toneHz);
    EXPECT_NEAR(c.balance < 0.5f ? core.HornSpeed() : core.DrumSpeed(), c.expectedHz, 0.01 * c.expectedHz);

    const std::size_t window = 64;
    const auto envelope = Envelope(rig.left, static_cast<std::size_t>(3.0 * kRate), window);
    const double expectedWindows = kRate / c.expectedHz / static_cast<double>(window);
    const double period = DominantPeriod(envelope, static_cast<std::size_t>(expectedWindows * 0.6),
                                         static_cast<std::size_t>(expectedWindows * 1.4));
    EXPECT_NEAR(period, expectedWindows, 0.03 * expectedWindows);
}

INSTANTIATE_TEST_SUITE_P(Rotors, RotaryModulation,
                         testing::Values(RotorCase{"HornFast", 0.0f, 3000.0, true, 8.16},
                                         RotorCase{"HornSlow", 0.0f, 3000.0, false, 0.78},
                                         RotorCase{"DrumFast", 1.0f, 200.0, true, 6.8}),
                         [](const testing::TestParamInfo<RotorCase>& info) { return std::string(info.param.name); });

// With the brake on both rotors slow below 0.06 Hz and their effect fades out, leaving the
// voiced dry signal: identical on both sides and without modulation.
TEST(RotarySpeakerCore, BrakeFadesTheEffectToTheDrySignal)
{
    DenormalsFlushed ftz;
    Rig rig;
    rig.core->SetParameter(P::kActive, 1);
    rig.Run(Blocks(6.0), 1000.0);
    EXPECT_LT(rig.core->HornSpeed(), 0.06f);
    EXPECT_LT(rig.core->DrumSpeed(), 0.06f);
    EXPECT_LT(rig.core->HornWetAmount(), 0.01f);
    EXPECT_LT(rig.core->DrumWetAmount(), 0.01f);
    double worstDifference = 0.0;
    for (std::size_t i = rig.left.size() - 4410; i < rig.left.size(); ++i)
        worstDifference = std::max(worstDifference, std::abs(static_cast<double>(rig.left[i]) - rig.right[i]));
    const auto envelope = Envelope(rig.left, rig.left.size() - 44100, 441);
    const auto [lo, hi] = std::minmax_element(envelope.begin(), envelope.end());
    EXPECT_LT(worstDifference, 0.01 * *hi);
    EXPECT_LT(*hi / *lo, 1.02) << "no amplitude modulation left";
}

// Drum mode 0 keeps the drum still whatever the switch, so its effect fades; mode 1 turns it
// on the fast setting.
TEST(RotarySpeakerCore, DrumModeDecidesWhetherTheDrumTurns)
{
    struct Case
    {
        int mode;
        bool fast;
        bool turns;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, false}, Case{1, true, true}, Case{2, false, true}})
    {
        Rig rig;
        rig.core->SetParameter(P::kBrake, 0);
        rig.core->SetParameter(P::kDrumMode, static_cast<float>(c.mode));
        rig.core->SetParameter(P::kSpeedSwitch, c.fast ? 1.0f : 0.0f);
        rig.Run(Blocks(6.0), 0.0);
        if (c.turns)
        {
            EXPECT_GT(rig.core->DrumSpeed(), 0.5f) << c.mode << c.fast;
            EXPECT_GT(rig.core->DrumWetAmount(), 0.5f) << c.mode << c.fast;
        }
        else
        {
            EXPECT_LT(rig.core->DrumSpeed(), 0.06f) << c.mode << c.fast;
            EXPECT_LT(rig.core->DrumWetAmount(), 0.01f) << c.mode << c.fast;
        }
    }
}

// Switching speed while active adds a decaying noise click to both sides; a switch made before
// the first block after a sample-rate change, or while inactive, adds nothing.
TEST(RotarySpeakerCore, SpeedSwitchClick)
{
    struct Case
    {
        const char* name;
        bool active;
        bool switchBeforeFirstBlock;
        bool clicks;
    };
    for (const Case c : {Case{"ActiveAfterFirstBlock", true, false, true}, Case{"BeforeFirstBlock", true, true, false},
                         Case{"Inactive", false, false, false}})
    {
        Rig rig;
        rig.core->SetParameter(P::kActive, c.active ? 1.0f : 0.0f);
        rig.core->SetParameter(P::kClickAmount, 1.0f);
        if (c.switchBeforeFirstBlock)
            rig.core->SetParameter(P::kSpeedSwitch, 1.0f);
        rig.Run(40, 0.0, [&](std::size_t block) {
            if (block == 10 && !c.switchBeforeFirstBlock)
                rig.core->SetParameter(P::kSpeedSwitch, 1.0f);
        });
        double peak = 0.0;
        for (std::size_t i = 0; i < rig.left.size(); ++i)
        {
            peak = std::max(peak, std::abs(static_cast<double>(rig.left[i])));
            ASSERT_EQ(rig.left[i], rig.right[i]) << c.name;
        }
        if (!c.clicks)
        {
            EXPECT_EQ(peak, 0.0) << c.name;
            continue;
        }
        EXPECT_GT(peak, 0.001) << c.name;
        EXPECT_LT(peak, 0.1) << c.name; // envelope 0.1 times the amount, band-passed noise below it
        for (std::size_t i = 0; i < 10 * kBlock; ++i)
            ASSERT_EQ(rig.left[i], 0.0f) << c.name << " silent before the switch";
        const auto early = Envelope(rig.left, 10 * kBlock, 88);
        ASSERT_GE(early.size(), 8u);
        EXPECT_LT(early[7], 0.2 * early[0]) << c.name << " decays within a few ms";
    }
}

// The balance ramps toward its target over each block's samples: the drum's share of the
// output never steps back or jumps between blocks (the outputs are linear in the two gains, so
// runs held at balance 0 and 1 give that share).
TEST(RotarySpeakerCore, BalanceRampIsContinuousAcrossBlocks)
{
    DenormalsFlushed ftz;
    auto run = [](float balanceBefore, float balanceAfter) {
        Rig rig;
        rig.core->SetParameter(P::kBrake, 0);
        rig.core->SetParameter(P::kSpeedSwitch, 1);
        rig.core->SetParameter(P::kBalance, balanceBefore);
        rig.Run(Blocks(0.5), 900.0, [&](std::size_t block) {
            if (block == Blocks(0.3))
                rig.core->SetParameter(P::kBalance, balanceAfter);
        });
        return rig.left;
    };
    const std::vector<float> horn = run(0.0f, 0.0f), drum = run(1.0f, 1.0f), ramp = run(0.0f, 1.0f);
    double previous = 0.0, largestStep = 0.0;
    const std::size_t start = Blocks(0.3) * kBlock;
    for (std::size_t i = start; i < start + 80 * kBlock; ++i)
    {
        const double spread = static_cast<double>(drum[i]) - horn[i];
        if (std::abs(spread) < 0.05)
            continue; // too little difference to read the share
        const double share = (static_cast<double>(ramp[i]) - horn[i]) / spread;
        EXPECT_GE(share, previous - 1e-3) << "sample " << i - start;
        EXPECT_LE(share, 1.0 + 1e-3);
        largestStep = std::max(largestStep, share - previous);
        previous = share;
    }
    EXPECT_NEAR(previous, 1.0, 1e-3);
    EXPECT_LT(largestStep, 640.0 / kRate); // at most one block's step between readable samples
}

// A custom cabinet set up like model 2 sounds exactly like it; switching its reflections on
// (which model 2 never runs) changes the sound.
TEST(RotarySpeakerCore, CustomCabinetAndItsReflections)
{
    DenormalsFlushed ftz;
    auto run = [](bool custom, bool reflections) {
        Rig rig;
        rig.core->SetParameter(P::kBrake, 0);
        rig.core->SetParameter(P::kSpeedSwitch, 1);
        if (!custom)
        {
            rig.core->SetParameter(P::kCabinetModel, 2);
        }
        else
        {
            // horn f, Q; drum f, Q; B2 f, Q, dB; B1 f, Q, dB; B3 f, Q; reflections on, set A; gain
            const float values[] = {200, 1.5f, 2000, 1.7f, 850, 0.5f, -16, 1400, 0.5f, 9, 6000, 3.5f,
                                    reflections ? 1.0f : 0.0f, 0.0f, 1.5f};
            for (unsigned i = 0; i < std::size(values); ++i)
                rig.core->SetParameter(15 + i, values[i]);
            rig.core->SetParameter(P::kCabinetModel, 3);
        }
        rig.Run(300, 1300.0);
        return rig.left;
    };
    const std::vector<float> model2 = run(false, false);
    EXPECT_EQ(run(true, false), model2);
    const std::vector<float> withReflections = run(true, true);
    double difference = 0.0;
    for (std::size_t i = 0; i < model2.size(); ++i)
        difference = std::max(difference, std::abs(static_cast<double>(withReflections[i]) - model2[i]));
    EXPECT_GT(difference, 0.01);
}

// Bad cabinet values: a negative model sounds like model 0; custom voicings with zero or
// negative frequencies and Q stay finite.
TEST(RotarySpeakerCore, BadCabinetValuesStaySafe)
{
    DenormalsFlushed ftz;
    Rig model0, negative;
    negative.core->SetParameter(P::kCabinetModel, -3.0f);
    model0.Run(200, 700.0);
    negative.Run(200, 700.0);
    EXPECT_EQ(model0.left, negative.left);

    Rig custom;
    custom.core->SetParameter(P::kBrake, 0);
    custom.core->SetParameter(P::kCabinetModel, 3.0f);
    for (unsigned index = RotarySpeakerCore::kCustomFirst; index <= RotarySpeakerCore::kCustomLast; ++index)
        custom.core->SetParameter(index, index % 2 == 0 ? 0.0f : -50.0f);
    custom.core->SetParameter(29, 1.0f); // output gain
    custom.core->SetParameter(12, 7.5f); // spread far outside [0, 1]
    custom.Run(400, 700.0);
    for (float x : custom.left)
        ASSERT_TRUE(std::isfinite(x));
}

// Blocks longer than the maximum block size run in pieces instead of overrunning the rotors'
// buffers; parameters and processing allocate nothing.
TEST(RotarySpeakerCore, ProcessingAllocatesNothingAndLongBlocksAreSafe)
{
    DenormalsFlushed ftz;
    Rig rig(16);
    std::vector<float> in(256, 0.1f), l(256), r(256);
    rig.core->SetParameter(P::kActive, 1);
    Quorvel::test::AllocationCounter counter;
    rig.core->Process(16, in.data(), l.data(), r.data());
    for (unsigned index = 0; index <= 31; ++index)
        rig.core->SetParameter(index, 0.5f);
    rig.core->Process(256, in.data(), l.data(), r.data());
    EXPECT_EQ(counter.Count(), 0u);
    for (float x : l)
        ASSERT_TRUE(std::isfinite(x));
}
} // namespace
