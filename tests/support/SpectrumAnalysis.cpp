#include "support/SpectrumAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace Quorvel::test {

namespace {
constexpr int kBandHalfWidth = 4; // Blackman-Harris main lobe is +-4 bins

std::size_t PowerOfTwoBelow(std::size_t n)
{
    std::size_t p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

} // namespace

void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

Spectrum::Spectrum(const float* samples, std::size_t length, double sampleRate) : mSampleRate(sampleRate)
{
    if (length < 64)
        throw std::invalid_argument("spectrum needs at least 64 samples");
    mLength = PowerOfTwoBelow(length);
    const std::size_t n = mLength;
    std::vector<std::complex<double>> data(n);
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double x = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        mWindowPower += w * w;
        sumSquares += static_cast<double>(samples[i]) * samples[i];
        data[i] = samples[i] * w;
    }
    mRms = std::sqrt(sumSquares / static_cast<double>(n));
    Fft(data);
    mPower.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        mPower[k] = std::norm(data[k]);
}

double Spectrum::BinCentred(double frequency, std::size_t length, double sampleRate)
{
    const double bin = sampleRate / static_cast<double>(PowerOfTwoBelow(length));
    return std::max(1.0, std::round(frequency / bin)) * bin;
}

double Spectrum::BandEnergy(double frequency) const
{
    const auto centre = static_cast<long>(std::lround(frequency / BinWidth()));
    const long last = static_cast<long>(mPower.size()) - 1;
    double sum = 0.0;
    for (long k = std::max(1L, centre - kBandHalfWidth); k <= std::min(last - 1, centre + kBandHalfWidth); ++k)
        sum += mPower[static_cast<std::size_t>(k)];
    return sum;
}

double Spectrum::Magnitude(double frequency) const
{
    if (frequency <= 0.0 || frequency >= mSampleRate * 0.5)
        return 0.0;
    // One-sided band energy of A sin: N A^2 sum(w^2) / 4.
    return std::sqrt(4.0 * BandEnergy(frequency) / (static_cast<double>(mLength) * mWindowPower));
}

double Spectrum::MagnitudeDb(double frequency) const
{
    return ToDb(Magnitude(frequency));
}

std::vector<double> Spectrum::Harmonics(double fundamental, unsigned count) const
{
    std::vector<double> result(count);
    for (unsigned h = 0; h < count; ++h)
        result[h] = Magnitude(fundamental * (h + 1));
    return result;
}

double Spectrum::Thd(double fundamental, unsigned maxHarmonic) const
{
    const auto harmonics = Harmonics(fundamental, maxHarmonic);
    double sum = 0.0;
    for (unsigned h = 1; h < maxHarmonic; ++h)
        sum += harmonics[h] * harmonics[h];
    return harmonics[0] > 0.0 ? std::sqrt(sum) / harmonics[0] : INFINITY;
}

double Spectrum::InharmonicFraction(double fundamental) const
{
    std::vector<bool> harmonic(mPower.size(), false);
    const double bin = BinWidth();
    for (std::size_t k = 0; k <= kBandHalfWidth && k < mPower.size(); ++k)
        harmonic[k] = true;
    for (double f = fundamental; f < mSampleRate * 0.5; f += fundamental)
    {
        const auto centre = static_cast<long>(std::lround(f / bin));
        for (long k = centre - kBandHalfWidth; k <= centre + kBandHalfWidth; ++k)
            if (k >= 0 && k < static_cast<long>(mPower.size()))
                harmonic[static_cast<std::size_t>(k)] = true;
    }
    double total = 0.0, outside = 0.0;
    for (std::size_t k = 0; k < mPower.size(); ++k)
    {
        total += mPower[k];
        if (!harmonic[k])
            outside += mPower[k];
    }
    return total > 0.0 ? outside / total : 0.0;
}

double Rms(const float* samples, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return length ? std::sqrt(sum / static_cast<double>(length)) : 0.0;
}

double Rms(const std::vector<float>& samples, std::size_t start, std::size_t length)
{
    if (start >= samples.size())
        return 0.0;
    length = std::min(length, samples.size() - start);
    return Rms(samples.data() + start, length);
}

double Peak(const std::vector<float>& samples, std::size_t start)
{
    double peak = 0.0;
    for (std::size_t i = start; i < samples.size(); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(samples[i])));
    return peak;
}

bool AllFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
}

double ToDb(double linear)
{
    return 20.0 * std::log10(std::max(linear, 1e-30));
}

} // namespace Quorvel::test
