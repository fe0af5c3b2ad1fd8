#pragma once

// Fixtures for the sfz engine tests: a temporary instrument folder, sine samples written with
// libsndfile, and measurements of rendered audio.

#include "platform/sfz/SFZPlayerV31.h"
#include "support/FlushDenormals.h"

#include "support/TempFolder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Quorvel::sfz::test {

namespace fs = std::filesystem;

using TempFolder = Quorvel::test::TempFolder;

struct SineSpec
{
    double frequency = 440.0;
    double seconds = 1.0;
    int sampleRate = 48000;
    int channels = 1;
    float amplitude = 0.5f;
    std::int64_t loopStart = -1; // file loop (smpl chunk), -1 for none
    std::int64_t loopEnd = -1;   // inclusive
    int rootKey = -1;            // the file's own root key (instrument chunk), -1 for none
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
};

// Writes a sine; the right channel of a stereo file carries half the left's amplitude.
inline void WriteSine(const fs::path& file, const SineSpec& spec)
{
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = spec.sampleRate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    if (spec.loopStart >= 0 || spec.rootKey >= 0)
    {
        SF_INSTRUMENT instrument{};
        instrument.basenote = static_cast<char>(spec.rootKey >= 0 ? spec.rootKey : 60);
        instrument.velocity_hi = 127;
        instrument.key_hi = 127;
        if (spec.loopStart >= 0)
        {
            instrument.loop_count = 1;
            instrument.loops[0].mode = SF_LOOP_FORWARD;
            instrument.loops[0].start = static_cast<std::uint32_t>(spec.loopStart);
            instrument.loops[0].end = static_cast<std::uint32_t>(spec.loopEnd + 1);
        }
        sf_command(out, SFC_SET_INSTRUMENT, &instrument, sizeof(instrument));
    }
    const auto frames = static_cast<std::size_t>(spec.seconds * spec.sampleRate);
    std::vector<float> data(frames * static_cast<std::size_t>(spec.channels));
    for (std::size_t i = 0; i < frames; ++i)
    {
        const float v = spec.amplitude * static_cast<float>(std::sin(2.0 * M_PI * spec.frequency * double(i) / spec.sampleRate));
        data[i * spec.channels] = v;
        if (spec.channels > 1)
            data[i * spec.channels + 1] = 0.5f * v;
    }
    sf_writef_float(out, data.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
}

inline std::uint32_t NoteOn(int key, int velocity, int channel = 0)
{
    return 0x90u | unsigned(channel) | unsigned(key) << 8 | unsigned(velocity) << 16;
}
inline std::uint32_t NoteOff(int key, int channel = 0)
{
    return 0x80u | unsigned(channel) | unsigned(key) << 8;
}
inline std::uint32_t ControlChange(int controller, int value)
{
    return 0xB0u | unsigned(controller) << 8 | unsigned(value) << 16;
}

// An engine instance with an instrument, rendering whole blocks into one long recording.
class Engine
{
public:
    static constexpr int kBlock = 256;

    explicit Engine(double sampleRate = 48000.0, int voices = 128)
        : mSampleRate(sampleRate)
        , mHandle(SFZPlayerV31::Create(voices, kBlock, 32))
    {
        SFZPlayerV31::SetDSPSettings(mHandle, kBlock, 0, sampleRate);
    }
    ~Engine() { SFZPlayerV31::Destroy(mHandle); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SFZPlayerV31* Handle() const { return mHandle; }
    double SampleRate() const { return mSampleRate; }

    bool Load(const fs::path& file) { return SFZPlayerV31::Load(mHandle, file.c_str()); }
    void Set(int id, double value) { SFZPlayerV31::SetParameter(mHandle, -1, id, value); }

    // Sends the words with the next block.
    void Send(std::uint32_t word) { mPending.push_back(word); }

    // Renders at least `seconds` (whole blocks) and returns the left channel (or right).
    std::vector<float> Render(double seconds, bool right = false)
    {
        Quorvel::test::FlushDenormals ftz; // as the engine's host does
        const int blocks = std::max(1, int(std::ceil(seconds * mSampleRate / kBlock)));
        std::vector<float> result;
        result.reserve(std::size_t(blocks) * kBlock);
        float left[kBlock], rightBuffer[kBlock];
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_TRUE(SFZPlayerV31::Process(mHandle, left, rightBuffer, kBlock, mPending.data(), int(mPending.size())));
            mPending.clear();
            const float* channel = right ? rightBuffer : left;
            result.insert(result.end(), channel, channel + kBlock);
        }
        return result;
    }

    int ActiveVoices() const { return SFZPlayerV31::ActiveVoices(mHandle); }

private:
    double mSampleRate;
    SFZPlayerV31* mHandle;
    std::vector<std::uint32_t> mPending;
};

inline double Rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// Frequency from the rising zero crossings (interpolated) between `from` and `to`.
inline double ZeroCrossingFrequency(const std::vector<float>& x, double sampleRate, std::size_t from = 0,
                                    std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

// Amplitude of one frequency, Hann-windowed so that neighbouring tones don't leak into it;
// a sine of amplitude A reads A.
inline double ToneMagnitude(const std::vector<float>& x, double frequency, double sampleRate, std::size_t from = 0,
                            std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double n = double(to - from);
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i - from) / n);
        re += window * x[i] * std::cos(w * double(i));
        im -= window * x[i] * std::sin(w * double(i));
        windowSum += window;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

// Level of what is left after removing the best-fitting sine of `frequency`, relative to that
// sine, in dB: distortion and interpolation noise.
inline double ResidualAfterSineFitDb(const std::vector<float>& x, double frequency, double sampleRate, std::size_t from,
                                     std::size_t to)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double c = std::cos(w * double(i)), s = std::sin(w * double(i));
        cc += c * c, ss += s * s, cs += c * s, xc += x[i] * c, xs += x[i] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
    double residual = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double e = x[i] - (a * std::cos(w * double(i)) + b * std::sin(w * double(i)));
        residual += e * e;
    }
    const double rmsResidual = std::sqrt(residual / double(to - from));
    return 20.0 * std::log10(rmsResidual / (std::hypot(a, b) / std::sqrt(2.0)));
}

// Largest difference between neighbouring samples in [from, to): a click shows as a step far
// above what the waveform itself makes.
inline double LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        largest = std::max(largest, double(std::abs(x[i] - x[i - 1])));
    return largest;
}

inline double DbRatio(double a, double b)
{
    return 20.0 * std::log10(a / b);
}

} // namespace Quorvel::sfz::test
