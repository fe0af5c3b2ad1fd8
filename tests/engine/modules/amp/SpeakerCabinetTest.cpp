#include "engine/modules/amp/SpeakerCabinet.h"

#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"
#include "support/SimdPathParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Quorvel::dsp::SpeakerCabinet;
constexpr double kPi = 3.14159265358979323846;

TEST(SpeakerCabinet, GeometryAt44100)
{
    SpeakerCabinet cab;
    cab.SetUp(44100.0f);
    EXPECT_EQ(cab.KernelOrder(0), 8u);
    EXPECT_EQ(cab.KernelOrder(1), 14u);
    EXPECT_EQ(cab.KernelOrder(2), 12u);
    EXPECT_NEAR(cab.DelayOnAxis(), 5.686, 0.001);
    EXPECT_NEAR(cab.DelayOffAxis(), 4.828, 0.001);
    EXPECT_EQ(cab.DelayLineLength(), 6u);
    // Each kernel is a half ellipse: h/pi at the centre, falling to 0 at |n| = 1/h.
    const double h = 5381.9033 / 44100.0;
    EXPECT_NEAR(cab.Kernel(0)[0], h / kPi, 1e-7);
    EXPECT_NEAR(cab.Kernel(0)[4], h / kPi * std::sqrt(1.0 - (4 * h) * (4 * h)), 1e-7);
}

// Whatever the rate, the FIR delays are compensated so that the second speaker arrives
// 0.4464005 ms after the first on axis and 0.20017388 ms after it off axis.
class SpeakerCabinetArrival : public testing::TestWithParam<float>
{
};

TEST_P(SpeakerCabinetArrival, SecondSpeakerArrivesAtTheSameTimeAtEveryRate)
{
    const float fs = GetParam();
    SpeakerCabinet cab;
    cab.SetUp(fs);
    const double onAxis = (cab.KernelOrder(1) + cab.DelayOnAxis()) / fs;
    const double offAxis = (cab.KernelOrder(2) + cab.DelayOffAxis() - cab.KernelOrder(0)) / fs;
    EXPECT_NEAR(onAxis * 1000.0, 0.4464005, 2e-5);
    EXPECT_NEAR(offAxis * 1000.0, 0.20017388, 2e-5);
    EXPECT_GE(cab.DelayLineLength(), static_cast<unsigned>(std::ceil(std::max(cab.DelayOnAxis(), cab.DelayOffAxis()))));
}

INSTANTIATE_TEST_SUITE_P(Rates, SpeakerCabinetArrival, testing::Values(44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p, "Hz"); });

// The pistons radiate the cone's velocity: a constant input is silent once the first step has
// died away, on axis, off axis and in between.
TEST(SpeakerCabinet, ConstantInputFadesToSilence)
{
    for (float x : {0.0f, 0.5f, 1.0f})
    {
        SpeakerCabinet cab;
        cab.SetUp(48000.0f);
        cab.UpdateCrossfade(x);
        float first = 0.0f, last = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            const float y = cab.Tick(0, 0.25f);
            if (n < 100)
                first = std::max(first, std::fabs(y));
            last = y;
        }
        EXPECT_GT(first, 0.0f) << x;
        EXPECT_LT(std::fabs(last), 1e-5f * first) << x;
    }
}

std::complex<double> AnalogPeaking(double f0, double bandwidth, double gain, std::complex<double> s)
{
    const double w0 = 2 * kPi * f0;
    const double b = 2 * kPi * bandwidth;
    return (s * s + gain * b * s + w0 * w0) / (s * s + b * s + w0 * w0);
}

// The analog prototype of the cabinet: four peaking sections in series, then a low shelf and two
// resonances in parallel.
std::complex<double> AnalogCabinet(double f)
{
    const std::complex<double> s(0.0, 2 * kPi * f);
    std::complex<double> h = AnalogPeaking(609.3476, 4642.183, 2.7863677, s)
                             * AnalogPeaking(3289.2021, 5738.482, 3.2004392, s)
                             * AnalogPeaking(11603.877, 549.50165, 0.13531488, s)
                             * AnalogPeaking(16600.78, 2909.095, 3.0096743, s);
    const std::complex<double> sa = s / 85527.34, sb = s / 41647.02;
    const std::complex<double> shelf = 1.0158778 / (1.0 + s / 872.69586);
    const std::complex<double> resA = (157255600.0 * sa + 2.2700946e9) / (7.314927e9 * sa * sa + 1955645568.0 * sa + 7.314927e9);
    const std::complex<double> resB = (-113496920.0 * sb - 2.3002862e9) / (1.7344744e9 * sb * sb + 1115713024.0 * sb + 1.7344744e9);
    return h * (shelf + resA + resB);
}

// At a high rate the bilinear designs follow their analog prototypes closely over the audio band.
TEST(SpeakerCabinet, CabinetEqualiserFollowsItsAnalogPrototype)
{
    const float fs = 192000.0f;
    SpeakerCabinet cab;
    cab.SetUp(fs);
    std::vector<float> response(1 << 16, 0.0f);
    for (std::size_t n = 0; n < response.size(); ++n)
        response[n] = cab.CabinetTick(0, n == 0 ? 1.0f : 0.0f);
    for (double f : {60.0, 150.0, 400.0, 609.3476, 1000.0, 2000.0, 3289.2021, 5000.0, 8000.0, 11603.877, 16600.78})
    {
        std::complex<double> digital = 0.0;
        for (std::size_t n = 0; n < response.size(); ++n)
            digital += static_cast<double>(response[n]) * std::polar(1.0, -2 * kPi * f * static_cast<double>(n) / fs);
        const double expected = 20 * std::log10(std::abs(AnalogCabinet(f)));
        EXPECT_NEAR(20 * std::log10(std::abs(digital)), expected, 0.5) << f << " Hz";
    }
}

// Each peaking section alone: unity at 0 Hz and its gain exactly at its centre frequency.
TEST(SpeakerCabinet, PeakingSectionsHitTheirGainAtTheCentre)
{
    struct Case
    {
        double f0, bandwidth, gain;
    };
    const Case cases[] = {{609.3476, 4642.183, 2.7863677},   {11603.877, 549.50165, 0.13531488},
                          {154.516, 1833.4715, 0.99522059},  {3530.6532, 3796.3546, 0.74423268}};
    for (const Case& c : cases)
    {
        SpeakerCabinet::Peaking p;
        p.Design(static_cast<float>(c.f0), static_cast<float>(c.bandwidth), static_cast<float>(c.gain), 44100.0f);
        const auto at = [&](double f) {
            const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / 44100.0);
            const double b0 = p.b0, c1 = p.c1, b2 = p.b2, a2 = p.a2;
            return std::abs((b0 + c1 * z1 + b2 * z1 * z1) / (1.0 + c1 * z1 + a2 * z1 * z1));
        };
        EXPECT_NEAR(at(0.0), 1.0, 1e-4) << c.f0;
        EXPECT_NEAR(at(c.f0), c.gain, 1e-3 * c.gain) << c.f0;
        // And a state run of the same section settles on the same gain for a sine at f0.
        SpeakerCabinet::PeakingState state;
        std::vector<float> out(44100);
        for (std::size_t n = 0; n < out.size(); ++n)
            out[n] = state.Tick(p, static_cast<float>(std::sin(2 * kPi * c.f0 * static_cast<double>(n) / 44100.0)));
        double peak = 0.0;
        for (std::size_t n = out.size() / 2; n < out.size(); ++n)
            peak = std::max(peak, static_cast<double>(std::fabs(out[n])));
        EXPECT_NEAR(peak, c.gain, 0.01 * c.gain) << c.f0;
    }
}

// Off axis the pistons beam: the treble falls off more than on axis.
TEST(SpeakerCabinet, OffAxisIsDuller)
{
    const float fs = 48000.0f;
    const auto levelAt = [&](float x, double f) {
        SpeakerCabinet cab;
        cab.SetUp(fs);
        cab.UpdateCrossfade(x);
        std::vector<float> out(16384);
        for (std::size_t n = 0; n < out.size(); ++n)
            out[n] = cab.Tick(0, static_cast<float>(std::sin(2 * kPi * f * static_cast<double>(n) / fs)));
        return Quorvel::test::Spectrum(out.data() + 8192, 8192, fs).MagnitudeDb(f);
    };
    const double f1 = Quorvel::test::Spectrum::BinCentred(500.0, 8192, fs);
    const double f2 = Quorvel::test::Spectrum::BinCentred(7000.0, 8192, fs);
    const double tiltOn = levelAt(1.0f, f2) - levelAt(1.0f, f1);
    const double tiltOff = levelAt(0.0f, f2) - levelAt(0.0f, f1);
    EXPECT_LT(tiltOff, tiltOn - 3.0);
}

// A cabinet run per sample beside one run in blocks, fed the same signal; counts the samples
// where the block forms differ from the per-sample form by even one bit.
struct BlockComparison
{
    explicit BlockComparison(float fs)
    {
        perSample.SetUp(fs);
        block.SetUp(fs);
    }
    // One block at microphone position x: channel `only` alone (ProcessBlock), or both channels
    // (ProcessStereoBlock) when `only` is 2.
    int Run(float x, unsigned length, unsigned only)
    {
        perSample.UpdateCrossfade(x);
        block.UpdateCrossfade(x);
        std::vector<float> expected[2] = {std::vector<float>(length), std::vector<float>(length)};
        std::vector<float> actual[2] = {std::vector<float>(length), std::vector<float>(length)};
        for (unsigned i = 0; i < length; ++i, ++n)
            for (unsigned c = 0; c < 2; ++c)
            {
                if (only != 2 && c != only)
                    continue;
                const auto t = static_cast<double>(n);
                actual[c][i] = static_cast<float>(0.5 * std::sin((0.021 + 0.013 * c) * t) +
                                                  0.3 * std::sin(0.7 * t + c + 0.2 * std::sin(0.001 * t)));
                expected[c][i] = perSample.Tick(c, actual[c][i]);
            }
        if (only == 2)
            block.ProcessStereoBlock(actual[0].data(), actual[1].data(), length);
        else
            block.ProcessBlock(only, actual[only].data(), length);
        int mismatches = 0;
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < length; ++i)
                mismatches += expected[c][i] != actual[c][i] ? 1 : 0;
        return mismatches;
    }

    SpeakerCabinet perSample, block;
    unsigned n = 0;
};

// The block form is the per-sample form, bit for bit: block lengths that are not multiples of
// four, that cross the kernels' line and the block form's own chunks, at rates where the kernels
// are short and long, on axis, off axis and in between (every path and the crossfade's moves).
TEST(SpeakerCabinet, BlockFormEqualsPerSampleForm)
{
    for (float fs : {44100.0f, 192000.0f})
    {
        BlockComparison comparison(fs);
        int mismatches = 0;
        for (int round = 0; round < 6; ++round)
            for (unsigned length : {1u, 3u, 4u, 7u, 44u, 64u, 65u, 129u, 250u})
                mismatches += comparison.Run(round % 3 == 0 ? 1.0f : (round % 3 == 1 ? 0.35f : 0.0f), length, 1);
        EXPECT_EQ(mismatches, 0) << fs << " Hz";
    }
}

// Both channels side by side give each channel's own per-sample values, also after mono blocks
// (channel 0 alone) have moved the two channels' lines apart.
TEST(SpeakerCabinet, StereoBlockEqualsPerSampleForm)
{
    BlockComparison comparison(48000.0f);
    int mismatches = 0;
    for (unsigned round = 0; round < 12; ++round)
        mismatches += comparison.Run(round % 3 == 0 ? 0.0f : (round % 3 == 1 ? 0.6f : 1.0f), 37u + 29u * round,
                                     round % 4 == 1 ? 0u : 2u);
    EXPECT_EQ(mismatches, 0);
}

// Every vector path of the stereo block gives the per-sample values bit for bit: block lengths
// on and off the kernels' eight-output steps, at a rate with short kernels and one with long.
class SpeakerCabinetPaths : public Quorvel::test::SimdPathParams
{
};

TEST_P(SpeakerCabinetPaths, StereoBlockEqualsPerSampleForm)
{
    for (float fs : {44100.0f, 96000.0f})
    {
        BlockComparison comparison(fs);
        comparison.block.SetSimdPath(GetParam());
        int mismatches = 0;
        for (unsigned round = 0; round < 9; ++round)
            mismatches += comparison.Run(round % 3 == 0 ? 0.0f : (round % 3 == 1 ? 0.6f : 1.0f), 5u + 31u * round, 2u);
        EXPECT_EQ(mismatches, 0) << fs << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SpeakerCabinetPaths, testing::ValuesIn(Quorvel::test::kAllSimdPaths),
                         Quorvel::test::SimdPathParamName);

} // namespace
