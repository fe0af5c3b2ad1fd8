#include "engine/dsp/Oversampler.h"

#include "basictools/RealFftPlan.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using Quorvel::dsp::Oversampler;
using Quorvel::dsp::OversamplerDesign;

constexpr double kPi = std::numbers::pi;

struct DenormalsFlushed
{
    unsigned saved = _mm_getcsr();
    DenormalsFlushed() { _mm_setcsr(saved | 0x8040); }
    ~DenormalsFlushed() { _mm_setcsr(saved); }
};

std::vector<float> Sine(std::size_t count, double cyclesPerSample, double amplitude = 0.5)
{
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * cyclesPerSample * static_cast<double>(i)));
    return v;
}

double Rms(const float* x, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Position of the largest sample, refined by a parabola through its neighbours.
double PeakPosition(const std::vector<float>& x)
{
    std::size_t peak = 1;
    for (std::size_t i = 1; i + 1 < x.size(); ++i)
        if (x[i] > x[peak])
            peak = i;
    const double l = x[peak - 1], c = x[peak], r = x[peak + 1];
    const double denominator = l - 2.0 * c + r;
    return static_cast<double>(peak) + (denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0);
}

// Magnitude in dB of a design's response at `w` radians per high-rate sample, from its (float)
// coefficients.
double DesignDb(const OversamplerDesign& d, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    std::complex<double> h = d.gain;
    for (std::size_t k = 0; k < d.b1.size(); ++k)
        h *= (1.0 + static_cast<double>(d.b1[k]) * z1 + z1 * z1)
             / (1.0 + static_cast<double>(d.a[k].first) * z1 + static_cast<double>(d.a[k].second) * z1 * z1);
    return 20.0 * std::log10(std::abs(h));
}

double KernelDb(const std::vector<float>& h, double w)
{
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return 20.0 * std::log10(std::abs(sum));
}

// ---- The designs meet their stated characteristics (frequencies in base-rate Nyquist units).

TEST(OversamplerTables, EllipticDesignsMeetTheirTargets)
{
    const std::map<unsigned, double> minus3dB{{2, 0.942}, {4, 0.874}, {6, 0.861}, {8, 0.857}, {16, 0.853}, {32, 0.852}};
    ASSERT_EQ(Quorvel::dsp::IirDesignTable().size(), 6u);
    for (const auto& [factor, d] : Quorvel::dsp::IirDesignTable())
    {
        const double f = factor;
        EXPECT_EQ(d.sectionCount, 8) << factor;
        EXPECT_EQ(d.latency, factor == 2 ? 4 : 5) << factor;
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i <= 200; ++i)
        {
            const double db = DesignDb(d, kPi * 0.5 * i / 200 / f);
            lo = std::min(lo, db);
            hi = std::max(hi, db);
        }
        EXPECT_LT(hi - lo, 0.001) << "passband ripple, factor " << factor;
        EXPECT_NEAR(lo, 0.0, 0.001) << factor;
        double worstStop = -1e9;
        for (int i = 0; i <= 2000; ++i)
            worstStop = std::max(worstStop, DesignDb(d, kPi * (1.111 / f + (1.0 - 1.111 / f) * i / 2000)));
        EXPECT_LT(worstStop, -99.0) << "stopband, factor " << factor;
        EXPECT_NEAR(DesignDb(d, kPi * minus3dB.at(factor) / f), -3.0, 0.1) << factor;
    }
}

TEST(OversamplerTables, CompactDesignsRippleOneDecibelToTheirEdge)
{
    ASSERT_EQ(Quorvel::dsp::CompactIirDesignTable().size(), 4u);
    for (const auto& [factor, d] : Quorvel::dsp::CompactIirDesignTable())
    {
        const double f = factor;
        EXPECT_EQ(d.sectionCount, factor == 2 ? 2 : 4) << factor;
        EXPECT_EQ(d.latency, factor == 2 ? 2 : 5) << factor;
        EXPECT_NEAR(DesignDb(d, 0.0), 0.0, 0.01) << "DC gain, factor " << factor;
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i <= 400; ++i)
        {
            const double db = DesignDb(d, kPi * 0.907 * i / 400 / f);
            lo = std::min(lo, db);
            hi = std::max(hi, db);
        }
        EXPECT_NEAR(hi, 1.0, 0.02) << "passband peaks reach +1 dB, factor " << factor;
        EXPECT_GT(lo, -0.02) << factor;
        EXPECT_LT(DesignDb(d, kPi * 1.5 / f), -30.0) << factor;
        // Poles by decreasing radius.
        for (std::size_t k = 1; k < d.a.size(); ++k)
            EXPECT_GE(d.a[k - 1].second, d.a[k].second) << factor;
    }
}

TEST(OversamplerTables, FirKernelsAreSymmetricLowPassesWithUnitDcGain)
{
    struct Table
    {
        const std::map<unsigned, std::vector<float>>& kernels;
        std::map<unsigned, std::size_t> taps;
    };
    const Table tables[] = {
        {Quorvel::dsp::FirKernelTable(), {{2, 97}, {4, 193}, {6, 289}, {8, 385}, {16, 769}, {32, 1537}}},
        {Quorvel::dsp::CompactFirKernelTable(), {{2, 95}, {4, 207}, {6, 279}, {8, 391}, {16, 743}, {32, 1431}}},
    };
    for (const Table& table : tables)
    {
        ASSERT_EQ(table.kernels.size(), 6u);
        for (const auto& [factor, h] : table.kernels)
        {
            const double f = factor;
            ASSERT_EQ(h.size(), table.taps.at(factor));
            for (std::size_t n = 0; n < h.size(); ++n)
                ASSERT_EQ(h[n], h[h.size() - 1 - n]) << factor;
            EXPECT_NEAR(KernelDb(h, 0.0), 0.0, 0.001) << factor;
            EXPECT_NEAR(h[h.size() / 2], 0.95 / f, 0.01 / f) << factor;
            EXPECT_NEAR(KernelDb(h, kPi * 0.5 / f), 0.0, 0.01) << "passband, factor " << factor;
            EXPECT_NEAR(KernelDb(h, kPi * 0.95 / f), -6.0, 0.5) << "cut-off, factor " << factor;
            double worstStop = -1e9;
            for (int i = 0; i <= 1000; ++i)
                worstStop = std::max(worstStop, KernelDb(h, kPi * (1.1 / f + (1.0 - 1.1 / f) * i / 1000)));
            EXPECT_LT(worstStop, -75.0) << "stopband, factor " << factor;
        }
    }
}

// ---- Processing

struct RoundTripCase
{
    std::string name;
    unsigned factor;
    int mode; // 0 IIR, 1 FIR, 2 compact IIR
    double gainToleranceDb;
};

class OversamplerRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

Oversampler Make(const RoundTripCase& c, unsigned maxBlock)
{
    if (c.mode == 2)
        return Oversampler(c.factor, Quorvel::dsp::CompactIirDesignTable().at(c.factor));
    return Oversampler(c.factor, c.mode, maxBlock);
}

// A 1 kHz tone (base rate 44.1 kHz) goes up and back down in 64-frame blocks and comes back at
// its level, with no allocation on the way; a smooth pulse comes back delayed by the stated
// latency (exactly for the linear-phase FIR, within a frame for the IIR designs).
TEST_P(OversamplerRoundTrip, ToneComesBackAtLevelAndPulseAfterTheLatency)
{
    DenormalsFlushed ftz;
    const RoundTripCase c = GetParam();
    constexpr unsigned kBlock = 64;
    constexpr std::size_t kFrames = 64 * 64;
    Oversampler up = Make(c, kBlock);
    Oversampler down = Make(c, kBlock);
    const std::vector<float> input = Sine(kFrames, 1000.0 / 44100.0);
    std::vector<float> high(kBlock * c.factor), output(kFrames);

    Quorvel::test::AllocationCounter counter;
    for (std::size_t offset = 0; offset < kFrames; offset += kBlock)
    {
        up.Upsample(input.data() + offset, high.data(), kBlock);
        down.Downsample(high.data(), output.data() + offset, kBlock);
    }
    EXPECT_EQ(counter.Count(), 0u);

    const std::size_t from = 2048, length = 1024;
    const double gainDb = 20.0 * std::log10(Rms(output.data() + from, length) / Rms(input.data() + from, length));
    EXPECT_NEAR(gainDb, 0.0, c.gainToleranceDb);

    Oversampler pulseUp = Make(c, kBlock);
    Oversampler pulseDown = Make(c, kBlock);
    std::vector<float> pulse(1024, 0.0f), delayed(1024);
    for (int n = 0; n <= 32; ++n)
        pulse[static_cast<std::size_t>(184 + n)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * n / 32.0));
    for (std::size_t offset = 0; offset < pulse.size(); offset += kBlock)
    {
        pulseUp.Upsample(pulse.data() + offset, high.data(), kBlock);
        pulseDown.Downsample(high.data(), delayed.data() + offset, kBlock);
    }
    const double delay = PeakPosition(delayed) - PeakPosition(pulse);
    EXPECT_NEAR(delay, up.Latency(), c.mode == 1 ? 0.01 : 1.0);
}

// After a loud signal, a cleared oversampler answers a new signal exactly as a new one does in
// both directions, and clearing allocates nothing.
TEST_P(OversamplerRoundTrip, ClearedAnswersLikeANewOne)
{
    DenormalsFlushed ftz;
    const RoundTripCase c = GetParam();
    constexpr unsigned kBlock = 64;
    const std::vector<float> loud = Sine(kBlock * 8, 0.031, 0.9);
    const std::vector<float> probe = Sine(kBlock * 4, 0.007, 0.5);
    Oversampler used = Make(c, kBlock);
    std::vector<float> high(kBlock * c.factor), low(kBlock);
    for (std::size_t offset = 0; offset < loud.size(); offset += kBlock)
    {
        used.Upsample(loud.data() + offset, high.data(), kBlock);
        used.Downsample(high.data(), low.data(), kBlock);
    }
    {
        Quorvel::test::AllocationCounter counter;
        used.Clear();
        EXPECT_EQ(counter.Count(), 0u);
    }
    Oversampler fresh = Make(c, kBlock);
    // The high-rate signal for the downsampling direction is not the upsampled probe, so a
    // history left in one direction cannot hide behind the other's.
    const std::vector<float> highProbe = Sine(kBlock * 4 * c.factor, 0.003, 0.5);
    std::vector<float> upUsed(highProbe.size()), upFresh(highProbe.size()), downUsed(probe.size()),
        downFresh(probe.size());
    for (std::size_t offset = 0; offset < probe.size(); offset += kBlock)
    {
        const std::size_t highOffset = offset * c.factor;
        used.Upsample(probe.data() + offset, upUsed.data() + highOffset, kBlock);
        fresh.Upsample(probe.data() + offset, upFresh.data() + highOffset, kBlock);
        used.Downsample(highProbe.data() + highOffset, downUsed.data() + offset, kBlock);
        fresh.Downsample(highProbe.data() + highOffset, downFresh.data() + offset, kBlock);
    }
    EXPECT_EQ(upUsed, upFresh);
    EXPECT_EQ(downUsed, downFresh);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, OversamplerRoundTrip,
    testing::Values(RoundTripCase{"Iir2", 2, 0, 0.01}, RoundTripCase{"Iir4", 4, 0, 0.01},
                    RoundTripCase{"Iir6", 6, 0, 0.01}, RoundTripCase{"Iir8", 8, 0, 0.01},
                    RoundTripCase{"Iir16", 16, 0, 0.01}, RoundTripCase{"Iir32", 32, 0, 0.01},
                    RoundTripCase{"Fir2", 2, 1, 0.01}, RoundTripCase{"Fir4", 4, 1, 0.01},
                    RoundTripCase{"Fir8", 8, 1, 0.01}, RoundTripCase{"Fir32", 32, 1, 0.01},
                    RoundTripCase{"Compact2", 2, 2, 2.0}, RoundTripCase{"Compact4", 4, 2, 2.0},
                    RoundTripCase{"Compact8", 8, 2, 2.0}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Upsampling a 10 kHz tone by 4 must leave its images (34.1, 54.1, 78.2 kHz...) far below it.
TEST(Oversampler, UpsamplingSuppressesTheImages)
{
    DenormalsFlushed ftz;
    struct Case
    {
        int mode;
        double minRejectionDb;
    };
    for (const Case c : {Case{0, 95.0}, Case{1, 75.0}})
    {
        constexpr unsigned kFactor = 4;
        constexpr std::size_t kN = 16384; // high-rate FFT length
        // A whole number of cycles in the analysed stretch, so no window is needed.
        const double cycles = 930.0;
        const std::vector<float> input = Sine(kN / kFactor * 2, cycles / (kN / kFactor));
        Oversampler over(kFactor, c.mode, static_cast<unsigned>(input.size()));
        std::vector<float> high(input.size() * kFactor);
        over.Upsample(input.data(), high.data(), static_cast<unsigned>(input.size()));

        Quorvel::RealFftPlan plan;
        plan.SetLength(kN);
        plan.Init();
        std::vector<float> spectrum(kN + 2);
        ippsFFTFwd_RToCCS_32f(high.data() + kN, spectrum.data(), plan.Spec(), plan.WorkBuffer());
        auto magnitude = [&](std::size_t bin) { return std::hypot(spectrum[2 * bin], spectrum[2 * bin + 1]); };
        const double tone = magnitude(static_cast<std::size_t>(cycles));
        double worstImage = 0.0;
        for (std::size_t bin = kN / kFactor / 2 + 200; bin <= kN / 2; ++bin)
            worstImage = std::max(worstImage, static_cast<double>(magnitude(bin)));
        EXPECT_GT(20.0 * std::log10(tone / worstImage), c.minRejectionDb) << "mode " << c.mode;
    }
}

TEST(Oversampler, FactorsWithoutADesign)
{
    const std::vector<float> input{1.0f, 2.0f, -1.0f, 0.5f};
    // IIR: the null design outputs silence.
    Oversampler iir(3, Oversampler::kIir, 16);
    std::vector<float> high(12, 7.0f), low(4, 7.0f);
    iir.Upsample(input.data(), high.data(), 4);
    EXPECT_EQ(high, std::vector<float>(12, 0.0f));
    // FIR: the unity kernel puts factor x the input at phase 0 and zeros between, and
    // downsampling keeps every factor-th frame.
    Oversampler fir(3, Oversampler::kFir, 16);
    EXPECT_EQ(fir.Latency(), 0);
    fir.Upsample(input.data(), high.data(), 4);
    EXPECT_EQ(high, (std::vector<float>{3, 0, 0, 6, 0, 0, -3, 0, 0, 1.5f, 0, 0}));
    const std::vector<float> frames{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    fir.Downsample(frames.data(), low.data(), 4);
    EXPECT_EQ(low, (std::vector<float>{1, 4, 7, 10}));
}

TEST(Oversampler, FactorLimitsAndLatencies)
{
    EXPECT_EQ(Oversampler(64, Oversampler::kIir, 16).Factor(), 32u);
    EXPECT_EQ(Oversampler(64, Oversampler::kFir, 16).Factor(), 32u);
    EXPECT_EQ(Oversampler(64, Quorvel::dsp::CompactIirDesignTable().at(2)).Factor(), 64u);
    EXPECT_EQ(Oversampler(2, Oversampler::kFir, 16).Latency(), 48); // 97 taps
    EXPECT_EQ(Oversampler(4, Oversampler::kIir, 16).Latency(), 5);
    EXPECT_THROW((void)Quorvel::dsp::CompactIirDesignTable().at(3), std::out_of_range);
}

// A constant settles to the constant through IIR downsampling, and on every high-rate frame
// through IIR upsampling.
// The IIR cascade, one section after another and frame by frame: what the oversampler's
// vector form (sections side by side) must give bit for bit.
struct SerialCascade
{
    explicit SerialCascade(const OversamplerDesign& design)
        : d(design), up(static_cast<std::size_t>(design.sectionCount)), down(up)
    {
    }
    float Run(std::vector<std::pair<float, float>>& state, float x) const
    {
        for (std::size_t k = 0; k < state.size(); ++k)
        {
            const float y = state[k].first + x;
            state[k].first = d.b1[k] * x + state[k].second - d.a[k].first * y;
            state[k].second = x - d.a[k].second * y;
            x = y;
        }
        return x;
    }
    const OversamplerDesign& d;
    std::vector<std::pair<float, float>> up, down;
};

struct CascadeCase
{
    std::string name;
    unsigned factor;
    OversamplerDesign design;
};

// Designs of 1 to 16 sections (whole and partly filled rows of four), from the built-in tables
// and cut from the factor-2 design.
std::vector<CascadeCase> CascadeCases()
{
    std::vector<CascadeCase> cases;
    for (unsigned factor : {2u, 4u, 8u})
        cases.push_back({"Elliptic" + std::to_string(factor), factor, Quorvel::dsp::IirDesignTable().at(factor)});
    for (unsigned factor : {2u, 4u})
        cases.push_back({"Compact" + std::to_string(factor), factor, Quorvel::dsp::CompactIirDesignTable().at(factor)});
    const OversamplerDesign& base = Quorvel::dsp::IirDesignTable().at(2);
    for (int sections : {1, 3, 5, 13, 16})
    {
        OversamplerDesign cut;
        cut.gain = base.gain;
        cut.latency = base.latency;
        cut.sectionCount = sections;
        for (int k = 0; k < sections; ++k)
        {
            cut.b1.push_back(base.b1[static_cast<std::size_t>(k) % base.b1.size()]);
            cut.a.push_back(base.a[static_cast<std::size_t>(k) % base.a.size()]);
        }
        cases.push_back({"Sections" + std::to_string(sections), 3, cut});
    }
    return cases;
}

class OversamplerCascade : public ::testing::TestWithParam<CascadeCase>
{
};

// Calls of every length in a row (the state carried across them, empty calls among them), both
// directions, downsampling out of place and in place.
TEST_P(OversamplerCascade, EqualsTheSectionsRunOneAfterAnother)
{
    const CascadeCase& c = GetParam();
    Oversampler oversampler(c.factor, c.design);
    Oversampler inPlace(c.factor, c.design);
    SerialCascade reference(c.design);
    const float upGain = static_cast<float>(c.factor) * c.design.gain;
    const std::vector<float> signal = Sine(4096, 0.0123, 0.7);
    std::size_t position = 0;
    for (unsigned length : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 0u, 33u, 64u, 5u, 100u})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::vector<float> base(signal.begin() + static_cast<long>(position),
                                      signal.begin() + static_cast<long>(position + length));
        std::vector<float> high(static_cast<std::size_t>(length) * c.factor, -1.0f);
        oversampler.Upsample(base.data(), high.data(), length);
        std::vector<float> expectedHigh;
        for (float x : base)
            for (unsigned j = 0; j < c.factor; ++j)
                expectedHigh.push_back(reference.Run(reference.up, j == 0 ? upGain * x : 0.0f));
        EXPECT_EQ(high, expectedHigh);

        std::vector<float> low(length, -1.0f);
        oversampler.Downsample(high.data(), low.data(), length);
        std::vector<float> expectedLow;
        for (std::size_t j = 0; j < high.size(); ++j)
        {
            const float y = reference.Run(reference.down, c.design.gain * high[j]);
            if (j % c.factor == 0)
                expectedLow.push_back(y);
        }
        EXPECT_EQ(low, expectedLow);
        inPlace.Downsample(high.data(), high.data(), length);
        EXPECT_EQ(std::vector<float>(high.begin(), high.begin() + length), expectedLow);
        position += length;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, OversamplerCascade, ::testing::ValuesIn(CascadeCases()),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) { return info.param.name; });

TEST(Oversampler, IirKeepsDcInBothDirections)
{
    DenormalsFlushed ftz;
    for (unsigned factor : {2u, 4u, 8u, 32u})
    {
        Oversampler over(factor, Oversampler::kIir, 64);
        const std::vector<float> ones(4096, 0.25f);
        std::vector<float> high(4096 * factor), low(4096);
        over.Upsample(ones.data(), high.data(), 4096);
        for (std::size_t i = high.size() - 64; i < high.size(); ++i)
            ASSERT_NEAR(high[i], 0.25f, 1e-4) << factor;
        over.Downsample(high.data(), low.data(), 4096);
        EXPECT_NEAR(low.back(), 0.25f, 1e-4) << factor;
    }
}

// Calls longer than the maximum block given to an FIR oversampler run in pieces: same output as
// the same signal given in maximum blocks, and no write past the histories.
TEST(Oversampler, FirCallsLongerThanTheMaximumBlockAreSafe)
{
    constexpr unsigned kMax = 32;
    constexpr unsigned kFactor = 4;
    const std::vector<float> input = Sine(kMax * 5, 0.013);
    Oversampler whole(kFactor, Oversampler::kFir, kMax), pieces(kFactor, Oversampler::kFir, kMax);
    std::vector<float> highWhole(input.size() * kFactor), highPieces(input.size() * kFactor);
    whole.Upsample(input.data(), highWhole.data(), static_cast<unsigned>(input.size()));
    for (unsigned offset = 0; offset < input.size(); offset += kMax)
        pieces.Upsample(input.data() + offset, highPieces.data() + offset * kFactor, kMax);
    EXPECT_EQ(highWhole, highPieces);

    std::vector<float> lowWhole(input.size()), lowPieces(input.size());
    whole.Downsample(highWhole.data(), lowWhole.data(), static_cast<unsigned>(input.size()));
    for (unsigned offset = 0; offset < input.size(); offset += kMax)
        pieces.Downsample(highPieces.data() + offset * kFactor, lowPieces.data() + offset, kMax);
    EXPECT_EQ(lowWhole, lowPieces);
}
} // namespace
