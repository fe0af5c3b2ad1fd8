// The voice's per-frame loops on every vector path: the same cubic reads and the same mix as the
// SSE2 path (and as the cubic written out in double precision) within float rounding, for any
// frame count, unaligned buffers, 16-bit and float samples, one or two channels; nothing written
// past the frames asked for.

#include "basictools/CpuFeatures.h"
#include "support/SimdPathParams.h"
#include "platform/sfz/SfzVoiceKernels.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace Quorvel::sfz {
namespace {

// Relative to the sum of the four taps' magnitudes: a few float roundings (the weights near a
// whole position come out of a cancellation, so their rounding is measured against the taps,
// not against the weighted terms).
constexpr double kRounding = 1e-6;

template <typename T>
std::vector<T> NoiseSamples(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<T> samples(length);
    for (T& x : samples)
    {
        if constexpr (std::is_same_v<T, std::int16_t>)
            x = static_cast<std::int16_t>(std::lround(uniform(random) * 32767.0f));
        else
            x = uniform(random);
    }
    return samples;
}

// Output space `misalignment` floats past a 32-byte boundary with NaN all around: a kernel that
// writes outside the frames asked for leaves a number there.
class GuardedOutput
{
public:
    GuardedOutput(std::size_t frames, std::size_t misalignment)
        : mStorage(frames + misalignment + 48, std::nanf("")), mFrames(frames)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(mStorage.data());
        mOffset = ((32 - address % 32) % 32) / sizeof(float) + misalignment + 8;
    }
    float* Data() { return mStorage.data() + mOffset; }
    bool Guarded() const
    {
        for (std::size_t i = 0; i < mStorage.size(); ++i)
            if ((i < mOffset || i >= mOffset + mFrames) && !std::isnan(mStorage[i]))
                return false;
        return true;
    }

private:
    std::vector<float> mStorage;
    std::size_t mFrames;
    std::size_t mOffset = 0;
};

// The Catmull-Rom cubic in double precision, and the magnitude of the scaled taps.
template <typename T>
std::pair<double, double> ExactCubic(const T* samples, double position, double scale)
{
    const auto i = static_cast<std::int64_t>(position);
    const double f = position - double(i);
    const double w[4] = {((-0.5 * f + 1.0) * f - 0.5) * f, (1.5 * f - 2.5) * f * f + 1.0,
                         ((-1.5 * f + 2.0) * f + 0.5) * f, (0.5 * f - 0.5) * f * f};
    double sum = 0.0, magnitude = 0.0;
    for (int t = 0; t < 4; ++t)
    {
        const double tap = double(samples[i - 1 + t]) * scale;
        sum += w[t] * tap;
        magnitude += std::abs(tap);
    }
    return {sum, magnitude};
}

struct ReadCase
{
    int frames;
    double step;
    std::size_t misalignment;
};

std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> cases;
    // 1.71 and 1.86 lie just below the steps whose eight or sixteen frames outgrow a window of 16 or
    // 32 samples; 1.9 just above.
    for (int frames : {1, 3, 7, 8, 9, 12, 16, 17, 31, 32, 33, 255, 4096})
        for (double step : {0.25, 1.0, 1.4142135623, 1.71, 1.86, 1.9, 5.75})
            cases.push_back({frames, step, static_cast<std::size_t>(frames % 5)});
    return cases;
}

class SfzVoiceKernelPaths : public Quorvel::test::SimdPathParams
{
protected:
    const SfzVoiceKernels& Path() const { return SfzVoiceKernelsFor(GetParam()); }
    static const SfzVoiceKernels& Sse2() { return SfzVoiceKernelsFor(SimdPath::kSse2); }

    // Reads every case from both channels of a noise sample in format T, on this path and on
    // SSE2, and checks both against the exact cubic.
    template <typename T, typename Read>
    void CheckReads(bool stereo, float scale, Read read)
    {
        for (const ReadCase& c : ReadCases())
        {
            const std::size_t length = static_cast<std::size_t>(std::ceil(c.frames * c.step)) + 16;
            const std::vector<T> left = NoiseSamples<T>(length, 1), right = NoiseSamples<T>(length, 2);
            // Past the padding tap before the first frame, with a fraction the steps do not cancel.
            const double start = 1.3172;
            GuardedOutput pathL(c.frames, c.misalignment), pathR(c.frames, c.misalignment);
            GuardedOutput sseL(c.frames, 0), sseR(c.frames, 0);
            const auto readable = static_cast<std::int64_t>(length);
            const double end = read(Path(), left.data(), right.data(), start, c.step, scale, pathL.Data(),
                                    pathR.Data(), c.frames, readable);
            const double sseEnd = read(Sse2(), left.data(), right.data(), start, c.step, scale, sseL.Data(),
                                       sseR.Data(), c.frames, readable);
            const std::string where = std::to_string(c.frames) + " frames, step " + std::to_string(c.step);
            EXPECT_NEAR(end, start + c.frames * c.step, 1e-9) << where;
            EXPECT_NEAR(end, sseEnd, 1e-9) << where;
            EXPECT_TRUE(pathL.Guarded()) << where;
            EXPECT_TRUE(pathR.Guarded()) << where;
            int worst = -1;
            double worstError = 0.0;
            for (int k = 0; k < c.frames; ++k)
            {
                const double position = start + k * c.step;
                const int channels = stereo ? 2 : 1;
                for (int channel = 0; channel < channels; ++channel)
                {
                    const auto [exact, magnitude] =
                        ExactCubic((channel == 0 ? left : right).data(), position, double(scale));
                    const float got = (channel == 0 ? pathL : pathR).Data()[k];
                    const float sse = (channel == 0 ? sseL : sseR).Data()[k];
                    const double error =
                        std::max(std::abs(got - exact), std::abs(double(got) - double(sse))) / (magnitude + 1e-30);
                    if (error > worstError)
                        worstError = error, worst = k;
                }
            }
            EXPECT_LE(worstError, kRounding) << where << ", worst at frame " << worst;
        }
    }
};

TEST_P(SfzVoiceKernelPaths, StereoReadsOf16BitSamplesMatchTheExactCubic)
{
    CheckReads<std::int16_t>(true, 1.0f / 32768.0f,
                             [](const SfzVoiceKernels& k, const std::int16_t* l, const std::int16_t* r, double p,
                                double s, float g, float* oL, float* oR, int n, std::int64_t readable) {
                                 return k.readStereo16(l, r, p, s, g, oL, oR, n, readable);
                             });
}

TEST_P(SfzVoiceKernelPaths, MonoReadsOf16BitSamplesMatchTheExactCubicAndLeaveTheRightAlone)
{
    CheckReads<std::int16_t>(false, 1.0f / 32768.0f,
                             [](const SfzVoiceKernels& k, const std::int16_t* l, const std::int16_t*, double p,
                                double s, float g, float* oL, float*, int n, std::int64_t readable) {
                                 return k.readMono16(l, p, s, g, oL, n, readable);
                             });
}

TEST_P(SfzVoiceKernelPaths, StereoReadsOfFloatSamplesMatchTheExactCubic)
{
    CheckReads<float>(true, 1.0f,
                      [](const SfzVoiceKernels& k, const float* l, const float* r, double p, double s, float g,
                         float* oL, float* oR, int n, std::int64_t readable) {
                          return k.readStereo32(l, r, p, s, g, oL, oR, n, readable);
                      });
}

TEST_P(SfzVoiceKernelPaths, MonoReadsOfFloatSamplesMatchTheExactCubic)
{
    CheckReads<float>(false, 0.5f,
                      [](const SfzVoiceKernels& k, const float* l, const float*, double p, double s, float g,
                         float* oL, float*, int n, std::int64_t readable) {
                          return k.readMono32(l, p, s, g, oL, n, readable);
                      });
}

// A read whose taps sit at the very ends of the readable samples touches nothing outside them (a
// gather or a window that overreached would meet the guard page of a tight allocation, or here
// NaN).
TEST_P(SfzVoiceKernelPaths, ReadsTouchOnlyTheFourTapsAroundEachFrame)
{
    for (int frames : {8, 9, 12, 13, 17, 24, 40, 64})
    {
        // Frames at positions 1 .. frames (step 1, fraction 0.5): taps 0 .. frames + 2.
        std::vector<float> storage(frames + 3 + 16, std::nanf(""));
        float* samples = storage.data() + 8;
        std::vector<std::int16_t> storage16(frames + 3 + 16, static_cast<std::int16_t>(0x7fff));
        std::int16_t* samples16 = storage16.data() + 8;
        for (int i = 0; i < frames + 3; ++i)
            samples[i] = 0.25f, samples16[i] = 8192;
        std::vector<float> outL(frames), outR(frames);
        Path().readStereo32(samples, samples, 1.5, 1.0, 1.0f, outL.data(), outR.data(), frames, frames + 3);
        for (float x : outL)
            EXPECT_FLOAT_EQ(x, 0.25f) << frames << " frames";
        Path().readStereo16(samples16, samples16, 1.5, 1.0, 1.0f / 32768.0f, outL.data(), outR.data(), frames,
                            frames + 3);
        for (float x : outR)
            EXPECT_FLOAT_EQ(x, 0.25f) << frames << " frames";
    }
}

// `count` samples that end where an unreadable page begins: a read past them faults.
template <typename T>
class SamplesBeforeGuardPage
{
public:
    explicit SamplesBeforeGuardPage(std::size_t count, unsigned seed)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (count * sizeof(T) + page - 1) / page;
        mSize = (dataPages + 1) * page;
        mMapping = static_cast<char*>(mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(mMapping, MAP_FAILED);
        EXPECT_EQ(mprotect(mMapping + dataPages * page, page, PROT_NONE), 0);
        mData = reinterpret_cast<T*>(mMapping + dataPages * page) - count;
        const std::vector<T> noise = NoiseSamples<T>(count, seed);
        std::copy(noise.begin(), noise.end(), mData);
    }
    ~SamplesBeforeGuardPage() { munmap(mMapping, mSize); }
    SamplesBeforeGuardPage(const SamplesBeforeGuardPage&) = delete;
    SamplesBeforeGuardPage& operator=(const SamplesBeforeGuardPage&) = delete;
    const T* Data() const { return mData; }

private:
    char* mMapping = nullptr;
    std::size_t mSize = 0;
    T* mData = nullptr;
};

// Reads whose last taps are the last readable samples, windowed and gathered alike, load nothing
// past them (they would fault) and still give the exact cubic.
TEST_P(SfzVoiceKernelPaths, ReadsEndingAtTheLastReadableSampleStayInsideIt)
{
    constexpr std::int64_t kReadable = 3000;
    const SamplesBeforeGuardPage<std::int16_t> left16(kReadable, 7), right16(kReadable, 8);
    const SamplesBeforeGuardPage<float> left32(kReadable, 9), right32(kReadable, 10);
    for (int frames : {1, 5, 16, 31, 32, 33, 64, 200})
        for (double step : {0.5, 1.0, 1.6, 1.8, 1.86, 3.0})
        {
            // The last frame's fraction 0.25, its tap + 2 the last readable sample.
            const double start = double(kReadable - 3) + 0.25 - (frames - 1) * step;
            std::vector<float> outL(frames), outR(frames), mono(frames);
            const std::string where = std::to_string(frames) + " frames, step " + std::to_string(step);
            for (const bool wide : {false, true})
            {
                if (wide)
                {
                    Path().readStereo32(left32.Data(), right32.Data(), start, step, 1.0f, outL.data(), outR.data(),
                                        frames, kReadable);
                    Path().readMono32(left32.Data(), start, step, 1.0f, mono.data(), frames, kReadable);
                }
                else
                {
                    Path().readStereo16(left16.Data(), right16.Data(), start, step, 1.0f, outL.data(), outR.data(),
                                        frames, kReadable);
                    Path().readMono16(left16.Data(), start, step, 1.0f, mono.data(), frames, kReadable);
                }
                for (int k = 0; k < frames; ++k)
                {
                    const double position = start + k * step;
                    const auto [exactL, magnitudeL] = wide ? ExactCubic(left32.Data(), position, 1.0)
                                                           : ExactCubic(left16.Data(), position, 1.0);
                    const auto [exactR, magnitudeR] = wide ? ExactCubic(right32.Data(), position, 1.0)
                                                           : ExactCubic(right16.Data(), position, 1.0);
                    ASSERT_NEAR(outL[k], exactL, kRounding * magnitudeL) << where << ", frame " << k;
                    ASSERT_NEAR(outR[k], exactR, kRounding * magnitudeR) << where << ", frame " << k;
                    ASSERT_NEAR(mono[k], exactL, kRounding * magnitudeL) << where << ", frame " << k;
                }
            }
        }
}

TEST_P(SfzVoiceKernelPaths, MixAddsUnderTheEnvelopeAndTheGainRamp)
{
    for (int frames : {1, 4, 5, 8, 12, 13, 15, 32, 257})
    {
        const std::vector<float> left = NoiseSamples<float>(frames, 3), right = NoiseSamples<float>(frames, 4);
        const std::vector<float> envelope = NoiseSamples<float>(frames, 5), before = NoiseSamples<float>(frames, 6);
        const float startL = 0.8f, stepL = -0.01f, startR = 0.2f, stepR = 0.003f;
        for (std::size_t misalignment : {std::size_t(0), std::size_t(3)})
        {
            GuardedOutput outL(frames, misalignment), outR(frames, misalignment);
            std::copy(before.begin(), before.end(), outL.Data());
            std::copy(before.begin(), before.end(), outR.Data());
            Path().mix(left.data(), right.data(), envelope.data(), startL, stepL, startR, stepR, outL.Data(),
                       outR.Data(), frames);
            EXPECT_TRUE(outL.Guarded() && outR.Guarded()) << frames << " frames";
            for (int i = 0; i < frames; ++i)
            {
                const double expectedL = before[i] + double(left[i]) * envelope[i] * (startL + double(stepL) * (i + 1));
                const double expectedR = before[i] + double(right[i]) * envelope[i] * (startR + double(stepR) * (i + 1));
                EXPECT_NEAR(outL.Data()[i], expectedL, 1e-6) << frames << " frames, frame " << i;
                EXPECT_NEAR(outR.Data()[i], expectedR, 1e-6) << frames << " frames, frame " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SfzVoiceKernelPaths, ::testing::ValuesIn(Quorvel::test::kAllSimdPaths),
                         Quorvel::test::SimdPathParamName);

TEST(SfzStereoWidth, FourFramesAtATimeEqualTheOneFrameLoopToTheBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const float width : {0.0f, 0.37f, -1.0f, 1.5f})
        for (int frames = 0; frames <= 37; ++frames)
        {
            // Unaligned on purpose: the voice's buffers are, but a caller's need not be.
            std::vector<float> left(frames + 1), right(frames + 1);
            for (int i = 0; i <= frames; ++i)
                left[i] = value(random), right[i] = value(random);
            std::vector<float> expectedLeft = left, expectedRight = right;
            for (int i = 1; i <= frames; ++i)
            {
                const float mid = 0.5f * (expectedLeft[i] + expectedRight[i]);
                const float side = 0.5f * (expectedLeft[i] - expectedRight[i]) * width;
                expectedLeft[i] = mid + side;
                expectedRight[i] = mid - side;
            }
            ApplyStereoWidth(left.data() + 1, right.data() + 1, frames, width);
            EXPECT_EQ(left, expectedLeft) << "width " << width << ", " << frames << " frames";
            EXPECT_EQ(right, expectedRight) << "width " << width << ", " << frames << " frames";
        }
}

TEST(SfzVoiceKernelChoice, VoicesTakeTheProcessPath)
{
    EXPECT_EQ(&ActiveSfzVoiceKernels(), &SfzVoiceKernelsFor(ActiveSimdPath()));
}

} // namespace
} // namespace Quorvel::sfz
