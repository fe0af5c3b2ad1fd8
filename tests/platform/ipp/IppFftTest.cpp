#include "platform/ipp/Ipp.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
struct IppDeleter
{
    void operator()(void* p) const { ippsFree(p); }
};
using IppBytes = std::unique_ptr<Ipp8u, IppDeleter>;
using IppFloats = std::unique_ptr<Ipp32f, IppDeleter>;

// A real-FFT FFT state with its memory, made the way the callers make theirs.
struct FftSetup
{
    IppBytes specMemory;
    IppBytes work;
    IppsFFTSpec_R_32f* spec = nullptr;

    FftSetup(int order, int flag)
    {
        int specSize = 0, initSize = 0, workSize = 0;
        EXPECT_EQ(ippsFFTGetSize_R_32f(order, flag, ippAlgHintFast, &specSize, &initSize, &workSize), ippStsNoErr);
        specMemory.reset(ippsMalloc_8u(specSize));
        IppBytes init(ippsMalloc_8u(initSize));
        work.reset(ippsMalloc_8u(workSize));
        EXPECT_EQ(ippsFFTInit_R_32f(&spec, order, flag, ippAlgHintFast, specMemory.get(), init.get()), ippStsNoErr);
    }
};

std::vector<float> Noise(std::size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (float& x : v)
        x = dist(rng);
    return v;
}

std::complex<double> DirectDft(const float* x, int n, int k)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = -2.0 * std::numbers::pi * static_cast<double>((static_cast<long long>(k) * i) % n) / n;
        sum += static_cast<double>(x[i]) * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    return sum;
}

// Bins checked against the direct DFT: all of them for small sizes, a spread including DC and
// Nyquist for large ones (the direct DFT is quadratic).
std::vector<int> BinsToCheck(int n)
{
    std::vector<int> bins;
    const int half = n / 2;
    if (n <= 1024)
    {
        for (int k = 0; k <= half; ++k)
            bins.push_back(k);
        return bins;
    }
    for (int i = 0; i < 24; ++i)
        bins.push_back(static_cast<int>(static_cast<long long>(half) * i / 23));
    bins.push_back(1);
    bins.push_back(half - 1);
    return bins;
}

enum class Placement
{
    OutOfPlace,
    InPlace
};

struct FftCase
{
    int order;
    Placement placement;
    bool aligned; // the caller's buffers; unaligned ones start one float into an aligned block
};

std::string CaseName(const testing::TestParamInfo<FftCase>& info)
{
    return "N" + std::to_string(1 << info.param.order)
           + (info.param.placement == Placement::InPlace ? "_InPlace" : "_OutOfPlace")
           + (info.param.aligned ? "_Aligned" : "_Unaligned");
}

class RealFftAgainstDirectDft : public testing::TestWithParam<FftCase>
{
};

TEST_P(RealFftAgainstDirectDft, ForwardMatchesDftAndInverseRestoresInput)
{
    const FftCase c = GetParam();
    const int n = 1 << c.order;
    FftSetup fft(c.order, IPP_FFT_DIV_INV_BY_N);
    ASSERT_NE(fft.spec, nullptr);

    const int offset = c.aligned ? 0 : 1;
    IppFloats inBlock(ippsMalloc_32f(n + 2 + 1));
    IppFloats outBlock(ippsMalloc_32f(n + 2 + 1));
    float* in = inBlock.get() + offset;
    float* out = c.placement == Placement::InPlace ? in : outBlock.get() + offset;

    const std::vector<float> signal = Noise(static_cast<std::size_t>(n), 1234u + static_cast<unsigned>(n));
    std::copy(signal.begin(), signal.end(), in);
    in[n] = in[n + 1] = 99.0f; // the in-place spectrum's extra floats must be written

    ASSERT_EQ(ippsFFTFwd_RToCCS_32f(in, out, fft.spec, fft.work.get()), ippStsNoErr);
    if (c.placement == Placement::OutOfPlace)
    {
        EXPECT_TRUE(std::equal(signal.begin(), signal.end(), in)) << "forward transform changed its input";
    }

    const double tolerance = 2e-6 * std::sqrt(static_cast<double>(n)) * (c.order + 1);
    for (int k : BinsToCheck(n))
    {
        const std::complex<double> expected = DirectDft(signal.data(), n, k);
        EXPECT_NEAR(out[2 * k], expected.real(), tolerance) << "bin " << k;
        EXPECT_NEAR(out[2 * k + 1], expected.imag(), tolerance) << "bin " << k;
    }
    EXPECT_EQ(out[1], 0.0f) << "DC bin has no imaginary part";
    EXPECT_EQ(out[n + 1], 0.0f) << "Nyquist bin has no imaginary part";

    const std::vector<float> spectrum(out, out + n + 2);
    IppFloats backBlock(ippsMalloc_32f(n + 1));
    float* back = c.placement == Placement::InPlace ? out : backBlock.get() + offset;
    ASSERT_EQ(ippsFFTInv_CCSToR_32f(out, back, fft.spec, fft.work.get()), ippStsNoErr);
    if (c.placement == Placement::OutOfPlace)
    {
        EXPECT_TRUE(std::equal(spectrum.begin(), spectrum.end(), out)) << "inverse transform changed its input";
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], signal[static_cast<std::size_t>(i)], 1e-5 * (c.order + 1)) << "sample " << i;
}

std::vector<FftCase> FftCases()
{
    std::vector<FftCase> cases;
    for (int order : {1, 2, 3, 5, 8, 10, 12, 16})
        for (Placement placement : {Placement::OutOfPlace, Placement::InPlace})
            for (bool aligned : {true, false})
                cases.push_back({order, placement, aligned});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealFftAgainstDirectDft, testing::ValuesIn(FftCases()), CaseName);

// The normalisation flags: a unit impulse has a flat spectrum of height 1, scaled by the forward
// factor; the round trip returns the impulse scaled by both factors.
struct FlagCase
{
    int flag;
    double forwardScale;
    double inverseScale;
};

class RealFftScaling : public testing::TestWithParam<FlagCase>
{
};

TEST_P(RealFftScaling, ImpulseSpectrumAndRoundTripFollowTheFlag)
{
    const FlagCase c = GetParam();
    constexpr int kOrder = 6;
    constexpr int kN = 1 << kOrder;
    FftSetup fft(kOrder, c.flag);
    std::vector<float> buffer(kN + 2, 0.0f);
    buffer[0] = 1.0f;
    ASSERT_EQ(ippsFFTFwd_RToCCS_32f_I(buffer.data(), fft.spec, fft.work.get()), ippStsNoErr);
    for (int k = 0; k <= kN / 2; ++k)
    {
        EXPECT_NEAR(buffer[2 * k], c.forwardScale, 1e-6);
        EXPECT_NEAR(buffer[2 * k + 1], 0.0, 1e-6);
    }
    ASSERT_EQ(ippsFFTInv_CCSToR_32f_I(buffer.data(), fft.spec, fft.work.get()), ippStsNoErr);
    const double roundTrip = c.forwardScale * c.inverseScale * kN;
    EXPECT_NEAR(buffer[0], roundTrip, 1e-5 * roundTrip);
    for (int i = 1; i < kN; ++i)
        EXPECT_NEAR(buffer[i], 0.0, 1e-5 * roundTrip);
}

INSTANTIATE_TEST_SUITE_P(Flags, RealFftScaling,
                         testing::Values(FlagCase{IPP_FFT_DIV_INV_BY_N, 1.0, 1.0 / 64},
                                         FlagCase{IPP_FFT_DIV_FWD_BY_N, 1.0 / 64, 1.0},
                                         FlagCase{IPP_FFT_DIV_BY_SQRTN, 1.0 / 8, 1.0 / 8},
                                         FlagCase{IPP_FFT_NODIV_BY_ANY, 1.0, 1.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("flag", p.flag); });

TEST(RealFft, RefusesBadArguments)
{
    int specSize = 0, initSize = 0, workSize = 0;
    EXPECT_EQ(ippsFFTGetSize_R_32f(-1, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &initSize, &workSize),
              ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(kIppMaxFftOrder + 1, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &initSize,
                                   &workSize),
              ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, 3, ippAlgHintFast, &specSize, &initSize, &workSize), ippStsFftFlagErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, nullptr, &initSize, &workSize),
              ippStsNullPtrErr);

    std::vector<float> buffer(18, 0.0f);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(buffer.data(), buffer.data(), nullptr, nullptr), ippStsNullPtrErr);
    // Memory that never went through Init is not a FFT state.
    std::vector<Ipp8u> garbage(256, 0);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(buffer.data(), buffer.data(),
                                    reinterpret_cast<const IppsFFTSpec_R_32f*>(garbage.data()), nullptr),
              ippStsNullPtrErr);

    // The out-of-place inverse needs the work buffer and must not allocate one itself.
    FftSetup fft(4, IPP_FFT_DIV_INV_BY_N);
    std::vector<float> out(16, 7.0f);
    EXPECT_EQ(ippsFFTInv_CCSToR_32f(buffer.data(), out.data(), fft.spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(out, std::vector<float>(16, 7.0f));
}

// The forward transform of an aligned input needs no work buffer, in place as out of place (the
// convolution makes spectra in place in its only spare buffer), and gives the spectrum the
// transform with a work buffer gives (within rounding: FFTW may pick other algorithms).
TEST(RealFft, AlignedForwardRunsWithoutAWorkBuffer)
{
    for (int order : {4, 11, 16})
    {
        const int n = 1 << order;
        FftSetup fft(order, IPP_FFT_DIV_INV_BY_N);
        const std::vector<float> signal = Noise(static_cast<std::size_t>(n), 77u);
        IppFloats reference(ippsMalloc_32f(n + 2));
        IppFloats unaligned(ippsMalloc_32f(n + 3));
        std::copy(signal.begin(), signal.end(), unaligned.get() + 1);
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f_I(unaligned.get() + 1, fft.spec, fft.work.get()), ippStsNoErr);
        std::copy(unaligned.get() + 1, unaligned.get() + 1 + n + 2, reference.get());

        IppFloats inPlace(ippsMalloc_32f(n + 2));
        std::copy(signal.begin(), signal.end(), inPlace.get());
        IppFloats source(ippsMalloc_32f(n));
        std::copy(signal.begin(), signal.end(), source.get());
        IppFloats outOfPlace(ippsMalloc_32f(n + 2));
        Quorvel::test::AllocationCounter counter;
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f_I(inPlace.get(), fft.spec, nullptr), ippStsNoErr);
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f(source.get(), outOfPlace.get(), fft.spec, nullptr), ippStsNoErr);
        EXPECT_EQ(counter.Count(), 0u);
        const float tolerance = 1e-5f * std::sqrt(static_cast<float>(n)) * static_cast<float>(order);
        for (int i = 0; i < n + 2; ++i)
        {
            ASSERT_NEAR(inPlace.get()[i], reference.get()[i], tolerance) << "order " << order << " float " << i;
            ASSERT_NEAR(outOfPlace.get()[i], reference.get()[i], tolerance) << "order " << order << " float " << i;
        }
    }
}

// FFTW allocates inside some of its plans while they execute (in-place and unaligned ones);
// the layer must never run those.
class RealFftAllocation : public testing::TestWithParam<int>
{
};

TEST_P(RealFftAllocation, EveryTransformFormAllocatesNothing)
{
    const int order = GetParam();
    const int n = 1 << order;
    FftSetup fft(order, IPP_FFT_DIV_INV_BY_N);
    IppFloats a(ippsMalloc_32f(n + 3));
    IppFloats b(ippsMalloc_32f(n + 3));
    std::fill(a.get(), a.get() + n + 3, 0.5f);
    std::fill(b.get(), b.get() + n + 3, 0.25f);

    Quorvel::test::AllocationCounter counter;
    for (int offset : {0, 1})
    {
        float* x = a.get() + offset;
        float* y = b.get() + offset;
        ippsFFTFwd_RToCCS_32f(x, y, fft.spec, fft.work.get());
        ippsFFTInv_CCSToR_32f(y, x, fft.spec, fft.work.get());
        ippsFFTFwd_RToCCS_32f_I(x, fft.spec, fft.work.get());
        ippsFFTInv_CCSToR_32f_I(x, fft.spec, fft.work.get());
    }
    EXPECT_EQ(counter.Count(), 0u) << (Quorvel::test::AllocationCounter::CountsCAllocations()
                                           ? "malloc and operator new counted"
                                           : "operator new counted");
}

INSTANTIATE_TEST_SUITE_P(Orders, RealFftAllocation, testing::Values(7, 8, 12, 16, 18),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("order", p); });

// Plans for the same and for different sizes made on several threads at once (as the spectrum
// view and the convolution do) all come out right.
TEST(RealFftConcurrency, PlansMadeOnSeveralThreadsAllWork)
{
    constexpr int kThreads = 6;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            const int order = 7 + t % 3;
            const int n = 1 << order;
            FftSetup fft(order, IPP_FFT_DIV_INV_BY_N);
            const std::vector<float> signal = Noise(static_cast<std::size_t>(n), 77u + static_cast<unsigned>(t));
            std::vector<float> spectrum(static_cast<std::size_t>(n) + 2), back(static_cast<std::size_t>(n));
            for (int round = 0; round < 20; ++round)
            {
                ippsFFTFwd_RToCCS_32f(signal.data(), spectrum.data(), fft.spec, fft.work.get());
                ippsFFTInv_CCSToR_32f(spectrum.data(), back.data(), fft.spec, fft.work.get());
                for (int i = 0; i < n; ++i)
                    if (std::abs(back[static_cast<std::size_t>(i)] - signal[static_cast<std::size_t>(i)]) > 1e-4f)
                        ++failures[static_cast<std::size_t>(t)];
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

} // namespace
