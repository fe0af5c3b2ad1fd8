#pragma once

#include <cstddef>
#include <complex>
#include <vector>

namespace Quorvel::test {

// Spectrum of a real signal for measuring effects: a 4-term Blackman-Harris window (side lobes
// near -92 dB) and a double-precision FFT over the largest power of two that fits, so that the
// reference side adds no error of its own. Amplitudes are sinusoid peak amplitudes, found from
// the energy of the bins around a frequency, so they hold between bin centres too.
//
//     Spectrum spectrum(out.data() + settle, 16384, 48000.0);
//     double thd = spectrum.Thd(1000.0);
class Spectrum
{
public:
    Spectrum(const float* samples, std::size_t length, double sampleRate);
    explicit Spectrum(const std::vector<float>& samples, double sampleRate)
        : Spectrum(samples.data(), samples.size(), sampleRate)
    {
    }

    // The frequency nearest `frequency` that falls on a bin centre for an analysis of `length`
    // samples (length rounded down to a power of two): test sines at such frequencies have no
    // spectral leakage at all.
    static double BinCentred(double frequency, std::size_t length, double sampleRate);

    std::size_t Length() const { return mLength; }
    double BinWidth() const { return mSampleRate / static_cast<double>(mLength); }

    // Peak amplitude of a sinusoid at `frequency` (0 for a frequency at or above Nyquist).
    double Magnitude(double frequency) const;
    double MagnitudeDb(double frequency) const;
    // Amplitudes of harmonics 1..count of `fundamental` (index 0 is the fundamental).
    std::vector<double> Harmonics(double fundamental, unsigned count) const;
    // sqrt(sum of harmonic 2..maxHarmonic amplitudes squared) / fundamental amplitude.
    double Thd(double fundamental, unsigned maxHarmonic = 20) const;
    // Energy outside DC and the bands of every harmonic of `fundamental` below Nyquist, as a
    // fraction of the total energy: aliases and noise.
    double InharmonicFraction(double fundamental) const;
    // RMS of the analysed (unwindowed) segment.
    double Rms() const { return mRms; }

private:
    double BandEnergy(double frequency) const;

    std::size_t mLength = 0;
    double mSampleRate;
    double mWindowPower = 0.0; // sum of w^2
    double mRms = 0.0;
    std::vector<double> mPower; // |X_k|^2 for k in [0, N/2]
};

// In-place radix-2 FFT (the size must be a power of two).
void Fft(std::vector<std::complex<double>>& data);

// Plain measures of time signals.
double Rms(const float* samples, std::size_t length);
double Rms(const std::vector<float>& samples, std::size_t start = 0, std::size_t length = static_cast<std::size_t>(-1));
double Peak(const std::vector<float>& samples, std::size_t start = 0);
bool AllFinite(const std::vector<float>& samples);
double ToDb(double linear);

} // namespace Quorvel::test
