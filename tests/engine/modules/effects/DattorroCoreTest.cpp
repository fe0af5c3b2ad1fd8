#include "engine/modules/effects/DattorroCore.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::DattorroCore;
constexpr unsigned kBlock = 64;

std::size_t FirstNonZero(const std::vector<float>& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0.0f)
            return i;
    return s.size();
}

// The plate with its modulation inputs disconnected, driven by one mono signal.
struct Plate
{
    explicit Plate(float rate, unsigned blockSize = kBlock) : rate(rate), blockSize(blockSize) {}
    std::vector<std::vector<float>> Start(const std::vector<float>& in)
    {
        runner = std::make_unique<ModuleRunner>(core, 6, 2, blockSize, rate);
        for (unsigned i = 1; i < 6; ++i)
            runner->SetInputActive(i, false);
        return runner->Run({in});
    }
    std::vector<std::vector<float>> Continue(const std::vector<float>& in) { return runner->Run({in}); }

    float rate;
    unsigned blockSize;
    DattorroCore core;
    std::unique_ptr<ModuleRunner> runner;
};

// Input diffusers 0.75, 0.75, 0.625, 0.625 pass g times the impulse at once; the modulated
// tank all-pass (-0.7) passes -0.7 times that into the first delays. Nothing scales the taps.
constexpr float kFirstTapValue = -0.75f * 0.75f * 0.625f * 0.625f * 0.7f;

struct ArrivalCase
{
    const char* name;
    float rate;
    float size;
    float predelaySeconds;
    std::size_t left, right; // first non-zero output sample of each side
};

class PlateArrival : public ::testing::TestWithParam<ArrivalCase>
{
};

// An impulse reaches the left side first through tap 266 of half A's first delay and the right
// side through tap 353 of half B's first delay (lengths at 29761 Hz, scaled by rate and size;
// a tap of length L reads the sample written L - 1 frames earlier).
TEST_P(PlateArrival, ImpulseReachesEachSideThroughItsFirstTapUnscaled)
{
    const auto& c = GetParam();
    Plate plate(c.rate);
    plate.core.SetParameterValue(DattorroCore::kSize, c.size);
    if (c.predelaySeconds > 0.0f)
        plate.core.SetParameterValue(DattorroCore::kPredelay, c.predelaySeconds);
    const auto out = plate.Start(Signals::Impulse(c.right + 64, 0));
    ASSERT_EQ(FirstNonZero(out[0]), c.left);
    ASSERT_EQ(FirstNonZero(out[1]), c.right);
    EXPECT_NEAR(out[0][c.left], kFirstTapValue, 1e-6);
    EXPECT_NEAR(out[1][c.right], kFirstTapValue, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PlateArrival,
    ::testing::Values(ArrivalCase{"Reference", 29761.0f, 1.0f, 0.0f, 265, 352},
                      ArrivalCase{"LowRatesRunAtTheReference", 8000.0f, 1.0f, 0.0f, 265, 352},
                      ArrivalCase{"HalfSize", 29761.0f, 0.5f, 0.0f, 132, 175},
                      ArrivalCase{"LargestSize", 29761.0f, 1.9f, 0.0f, 504, 669},
                      ArrivalCase{"At44k", 44100.0f, 1.0f, 0.0f, 393, 522},
                      ArrivalCase{"At96k", 96000.0f, 1.0f, 0.0f, 857, 1137},
                      ArrivalCase{"Predelay100ms", 29761.0f, 1.0f, 0.1f, 265 + 2976, 352 + 2976}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DattorroCore, ReportsTheReferenceRateForLowRates)
{
    DattorroCore core;
    core.Init(64, 8000.0f);
    EXPECT_EQ(core.GetRunningSampleRate(), 29761.0f);
    core.Init(64, 0.0f);
    EXPECT_EQ(core.GetRunningSampleRate(), 29761.0f);
    core.Init(64, 48000.0f);
    EXPECT_EQ(core.GetRunningSampleRate(), 48000.0f);
}

// Modulation input 5 adds a tenth of its value to the size, never beyond 0.1 .. 1.9.
TEST(DattorroCore, SizeInputCannotPushTheSizeOutOfRange)
{
    struct Case
    {
        float size, input;
        std::size_t left;
    };
    const Case cases[] = {{1.9f, 1.0f, 504}, {0.1f, -1.0f, 25}, {1.0f, 0.0f, 265}};
    for (const auto& c : cases)
    {
        DattorroCore core;
        core.SetParameterValue(DattorroCore::kSize, c.size);
        ModuleRunner runner(core, 6, 2, kBlock, 29761.0f);
        for (unsigned i = 1; i < 5; ++i)
            runner.SetInputActive(i, false);
        const auto out = runner.Run({Signals::Impulse(1024, 0), {}, {}, {}, {}, Signals::Constant(1024, c.input)});
        EXPECT_EQ(FirstNonZero(out[0]), c.left) << c.size << " " << c.input;
    }
}

double WindowRms(const std::vector<float>& s, double rate, double from, double seconds)
{
    return Rms(s, static_cast<std::size_t>(from * rate), static_cast<std::size_t>(seconds * rate));
}

TEST(DattorroCore, FreezeHoldsTheTailIgnoresInputAndReleasesIt)
{
    const float rate = 44100.0f;
    const auto noise = Signals::Noise(static_cast<std::size_t>(0.3 * rate), 21, 0.5);
    const auto silence = Signals::Silence(static_cast<std::size_t>(0.5 * rate));
    const auto frozenSpan = Signals::Silence(static_cast<std::size_t>(4.0 * rate));
    const auto loud = Signals::Noise(frozenSpan.size(), 22, 0.9);

    Plate quiet(rate), fed(rate);
    quiet.Start(noise);
    fed.Start(noise);
    for (Plate* p : {&quiet, &fed})
        p->core.SetParameterNormalized(DattorroCore::kFreeze, 1.0f);
    const auto held = quiet.Continue(frozenSpan);
    const auto heldFed = fed.Continue(loud);
    EXPECT_EQ(held, heldFed); // new input never enters the frozen tank

    const double early = WindowRms(held[0], rate, 0.5, 0.5);
    const double late = WindowRms(held[0], rate, 3.5, 0.5);
    ASSERT_GT(early, 1e-3);
    EXPECT_NEAR(ToDb(late / early), 0.0, 1.0);

    quiet.core.SetParameterNormalized(DattorroCore::kFreeze, 0.0f);
    const auto released = quiet.Continue(Signals::Silence(static_cast<std::size_t>(3.0 * rate)));
    EXPECT_LT(WindowRms(released[0], rate, 2.5, 0.5) / late, 0.01);
    (void)silence;
}

TEST(DattorroCore, LongerDecayAndLessDampingKeepMoreTail)
{
    const float rate = 48000.0f;
    auto tail = [&](float decay, float damping) {
        Plate plate(rate);
        plate.core.SetParameterNormalized(DattorroCore::kDecay, decay);
        plate.core.SetParameterNormalized(DattorroCore::kDamping, damping);
        const auto out = plate.Start(Signals::Impulse(static_cast<std::size_t>(2.0 * rate), 0));
        return out[0];
    };
    const double shortTail = WindowRms(tail(0.3f, 0.0f), rate, 1.6, 0.2);
    const double midTail = WindowRms(tail(0.6f, 0.0f), rate, 1.6, 0.2);
    const double longTail = WindowRms(tail(0.95f, 0.0f), rate, 1.6, 0.2);
    EXPECT_LT(shortTail * 4.0, midTail);
    EXPECT_LT(midTail * 4.0, longTail);

    // Damping is a low-pass in the loop: the tail's treble falls against its bass.
    auto trebleToBass = [&](const std::vector<float>& s) {
        const Spectrum spectrum(s.data() + static_cast<std::size_t>(0.3 * rate), 16384, rate);
        double treble = 0.0, bass = 0.0;
        for (double f = 6000.0; f < 10000.0; f += 50.0)
            treble += spectrum.Magnitude(f);
        for (double f = 200.0; f < 600.0; f += 5.0)
            bass += spectrum.Magnitude(f);
        return treble / bass;
    };
    EXPECT_LT(trebleToBass(tail(0.8f, 0.6f)) * 2.0, trebleToBass(tail(0.8f, 0.0f)));
}

// A size change glides every length; once settled the lengths are whole again: an impulse then
// arrives at the new size's tap exactly, with the full tap value. The plate is linear, so an
// impulse's own response is the difference to a plate that heard the same history without it.
TEST(DattorroCore, SizeGlidesAndSettlesOnWholeLengths)
{
    const float rate = 29761.0f;
    Plate duringGlide(rate), afterGlide(rate), reference(rate);
    const auto history = Signals::Noise(1024, 26, 0.5);
    for (Plate* p : {&duringGlide, &afterGlide, &reference})
    {
        p->core.SetParameterValue(DattorroCore::kSmoothTimeDelay, 0.02f);
        p->Start(history);
        p->core.SetParameterValue(DattorroCore::kSize, 0.5f);
    }
    auto response = [](Plate& plate, Plate& silent, std::size_t length) {
        const auto withImpulse = plate.Continue(Signals::Impulse(length, 0));
        const auto without = silent.Continue(Signals::Silence(length));
        std::vector<float> difference(length);
        for (std::size_t i = 0; i < length; ++i)
            difference[i] = withImpulse[0][i] - without[0][i];
        return difference;
    };
    auto firstAbove = [](const std::vector<float>& s) {
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::fabs(s[i]) > 1e-6f)
                return i;
        return s.size();
    };

    const std::size_t length = static_cast<std::size_t>(rate);
    const auto gliding = response(duringGlide, reference, length);
    afterGlide.Continue(Signals::Silence(length));
    const std::size_t arrival = firstAbove(gliding);
    EXPECT_GT(arrival, 132u);
    EXPECT_LT(arrival, 265u);
    EXPECT_TRUE(AllFinite(gliding));

    const auto settled = response(afterGlide, reference, 512);
    EXPECT_EQ(firstAbove(settled), 132u);
    EXPECT_NEAR(settled[132], kFirstTapValue, 1e-5);
}

struct ClampCase
{
    const char* name;
    unsigned index;
    float outside, inside; // plain values: one out of range, the bound it must act as
};

class PlateClamp : public ::testing::TestWithParam<ClampCase>
{
};

// Plain values reach records without range checks; those that size reads into the lines or
// set a loop gain act as their range's bound.
TEST_P(PlateClamp, OutOfRangeValuesActAsTheirBound)
{
    const auto& c = GetParam();
    const auto in = Signals::Noise(8192, 23, 0.5);
    auto render = [&](float value) {
        Plate plate(44100.0f);
        plate.core.SetParameterValue(c.index, value);
        return plate.Start(in);
    };
    const auto out = render(c.outside);
    EXPECT_TRUE(AllFinite(out[0]));
    EXPECT_EQ(out, render(c.inside));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlateClamp,
    ::testing::Values(ClampCase{"Excursion", DattorroCore::kExcursion, 50.0f, 1.0f},
                      ClampCase{"NegativeExcursion", DattorroCore::kExcursion, -3.0f, 0.0f},
                      ClampCase{"Size", DattorroCore::kSize, 7.0f, 1.9f},
                      ClampCase{"TinySize", DattorroCore::kSize, -1.0f, 0.1f},
                      ClampCase{"Predelay", DattorroCore::kPredelay, 3.0f, 0.2f},
                      ClampCase{"Decay", DattorroCore::kDecay, 4.0f, 0.925f},
                      ClampCase{"Diffusion", DattorroCore::kDd2, 2.5f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DattorroCore, InterpolationTypeChangesNothing)
{
    const auto in = Signals::Noise(8192, 24, 0.5);
    Plate a(48000.0f), b(48000.0f);
    b.core.SetParameterValue(DattorroCore::kInterpType, 4.0f);
    EXPECT_EQ(a.Start(in), b.Start(in));
}

TEST(DattorroCore, SilenceInGivesSilenceOutAndResetEmptiesTheTank)
{
    Plate plate(44100.0f);
    auto out = plate.Start(Signals::Silence(8192));
    EXPECT_EQ(Peak(out[0]), 0.0);
    plate.Continue(Signals::Noise(8192, 25, 0.8));
    plate.core.ResetModule(true);
    out = plate.Continue(Signals::Silence(8192));
    EXPECT_EQ(Peak(out[0]), 0.0);
    EXPECT_EQ(Peak(out[1]), 0.0);
}

// The tank's storage is taken as the allocator hands it over and cleared only when the plate
// runs: after playing, a new rate (new lines, likely on the very memory the old ones held) and
// a return to the first rate both start from silence.
TEST(DattorroCore, ANewRateAfterPlayingStartsFromSilence)
{
    Plate plate(44100.0f);
    plate.Start(Signals::Noise(8192, 7, 0.8));
    for (float rate : {48000.0f, 44100.0f})
    {
        plate.rate = rate;
        auto out = plate.Start(Signals::Silence(8192));
        EXPECT_EQ(Peak(out[0]), 0.0) << rate;
        EXPECT_EQ(Peak(out[1]), 0.0) << rate;
        plate.Continue(Signals::Noise(8192, 9, 0.8));
    }
}

} // namespace
} // namespace Quorvel::test
