#include "ConvolutionTestTools.h"
#include "support/ThreadNames.h"

#include "engine/convolution/ConvolutionReverb.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;
namespace fs = std::filesystem;
using Reverb = ConvolutionReverb;

// Impulse files written with libsndfile into a fresh folder per test.
class ReverbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() /
                  ("convolution_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // A file of `frames` frames, each channel holding `amplitude` at frame `at` and zeros elsewhere.
    std::string WriteImpulse(const std::string& name, int rate, int channels, std::size_t frames, std::size_t at,
                             float amplitude)
    {
        const std::string path = (mFolder / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> data(frames * static_cast<std::size_t>(channels), 0.0f);
        for (int c = 0; c < channels && at < frames; ++c)
            data[at * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = amplitude * (c + 1 == 2 ? -1.0f : 1.0f);
        if (frames > 0)
            sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames));
        sf_close(file);
        return path;
    }

    static void Request(Reverb& reverb, const std::string& path, float rate, bool crossfade = true)
    {
        reverb.RequestImpulse(path.data(), path.size(), true, crossfade, rate);
    }

    // Runs `input` (stereo: the same signal twice) through the reverb in blocks. Rendering runs
    // faster than real time, so it is offline: workers would fall behind and drop their blocks.
    static std::vector<float> Play(Reverb& reverb, const std::vector<float>& input, unsigned block,
                                   std::vector<float>* right = nullptr, bool offline = true)
    {
        test::FlushDenormals ftz;
        std::vector<float> left(input.size(), 0.0f), r(input.size(), 0.0f);
        for (std::size_t start = 0; start + block <= input.size(); start += block)
        {
            const float* inputs[2] = {input.data() + start, input.data() + start};
            float* outputs[2] = {left.data() + start, r.data() + start};
            ModuleProcessContext io;
            io.mInputs = inputs;
            io.mOutputs = outputs;
            io.mInputCount = io.mOutputCount = 2;
            io.mFrameCount = block;
            io.mOffline = offline ? 1 : 0;
            RunModuleBlock(reverb, io);
        }
        if (right != nullptr)
            *right = r;
        return left;
    }

    static std::size_t PeakIndex(const std::vector<float>& x)
    {
        std::size_t best = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            if (std::abs(x[i]) > std::abs(x[best]))
                best = i;
        return best;
    }

    static std::vector<float> Impulse(std::size_t length)
    {
        std::vector<float> x(length, 0.0f);
        x[0] = 1.0f;
        return x;
    }

    fs::path mFolder;
};

TEST_F(ReverbTest, WithoutImpulseTheWetPathIsThePreDelayedInputAtEqualPower)
{
    struct Case
    {
        float wet;
        float gain; // cos + sin of wet x pi/2
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.5f, std::numbers::sqrt2_v<float>}})
    {
        Reverb reverb("Reverb");
        reverb.SetParameterNormalized(Reverb::kWet, c.wet);
        reverb.Init(64, 48000.0f);
        std::vector<float> input(256);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = std::sin(0.05f * static_cast<float>(i));
        const auto out = Play(reverb, input, 64);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(out[i], c.gain * input[i], 1e-5f) << "wet " << c.wet << " frame " << i;
    }
}

TEST_F(ReverbTest, ImpulseFromAFileIsHeardWithPreDelayAndStretch)
{
    struct Case
    {
        const char* what;
        int fileRate;
        int channels;
        float stretch;
        float preDelayMs;
        std::size_t at;       // impulse position in the file
        std::size_t expected; // output peak at 48 kHz
        float amplitude;      // expected peak value, before resampling spread
    };
    const Case cases[] = {
        {"mono 48k", 48000, 1, 1.0f, 0.0f, 300, 300, 0.5f},
        {"stereo 48k with 10 ms pre-delay", 48000, 2, 1.0f, 10.0f, 300, 780, 0.5f},
        {"44.1k file at 48k", 44100, 1, 1.0f, 0.0f, 4410, 4800, 0.0f},
        {"stretch 2", 48000, 1, 2.0f, 0.0f, 3000, 6000, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteImpulse("ir.wav", c.fileRate, c.channels, 20000, c.at, 0.5f);
        Reverb reverb("Reverb");
        reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
        reverb.SetParameterValue(Reverb::kStretch, c.stretch);
        reverb.SetParameterValue(Reverb::kPreDelayMs, c.preDelayMs);
        Request(reverb, path, 0.0f); // only stores: the prepare builds
        reverb.Init(64, 48000.0f);
        ASSERT_NE(reverb.Current(), nullptr);
        std::vector<float> right;
        const auto left = Play(reverb, Impulse(16384), 64, &right);
        EXPECT_NEAR(static_cast<double>(PeakIndex(left)), static_cast<double>(c.expected), 1.0);
        EXPECT_EQ(PeakIndex(right), PeakIndex(left));
        if (c.amplitude > 0.0f)
        {
            EXPECT_NEAR(left[c.expected], c.amplitude, 1e-4f);
            // The stereo file's right channel is inverted; a mono file plays on both.
            EXPECT_NEAR(right[c.expected], c.channels == 2 ? -c.amplitude : c.amplitude, 1e-4f);
        }
        // Resampling keeps the area of the impulse: the scale follows the ratio.
        double area = 0.0;
        for (float x : left)
            area += static_cast<double>(x);
        EXPECT_NEAR(area, 0.5, 0.05);
    }
}

// An owner that never asks for a long pre-delay keeps short lines: a pre-delay beyond the longest
// it declared is heard at that longest, one within it as asked.
TEST_F(ReverbTest, PreDelayStaysWithinTheLongestTheOwnerDeclared)
{
    struct Case
    {
        float longestMs;
        float preDelayMs;
        std::size_t expected; // output peak at 48 kHz: the impulse at 300 plus the pre-delay
    };
    for (const Case& c : {Case{20.0f, 10.0f, 780}, Case{5.0f, 10.0f, 540}, Case{0.0f, 10.0f, 300}})
    {
        SCOPED_TRACE(c.longestMs);
        const std::string path = WriteImpulse("ir.wav", 48000, 1, 2000, 300, 0.5f);
        Reverb reverb("Reverb");
        reverb.SetLongestPreDelay(c.longestMs);
        reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
        reverb.SetParameterValue(Reverb::kPreDelayMs, c.preDelayMs);
        Request(reverb, path, 0.0f);
        reverb.Init(64, 48000.0f);
        const auto out = Play(reverb, Impulse(4096), 64);
        EXPECT_EQ(PeakIndex(out), c.expected);
        EXPECT_NEAR(out[c.expected], 0.5f, 1e-4f);
    }
}

TEST_F(ReverbTest, RunsDecimatedAboveFortyEightKilohertz)
{
    struct Case
    {
        float rate;
        unsigned block;
        unsigned factor;
    };
    const std::string path = WriteImpulse("ir.wav", 48000, 1, 8000, 1000, 0.5f);
    for (const Case& c : {Case{96000.0f, 96, 2}, Case{192000.0f, 192, 4}, Case{88200.0f, 88, 2}, Case{96000.0f, 90, 0},
                          Case{48000.0f, 64, 0}})
    {
        SCOPED_TRACE(c.rate);
        Reverb reverb("Reverb");
        reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
        Request(reverb, path, 0.0f);
        reverb.Init(c.block, c.rate);
        EXPECT_EQ(reverb.DecimationFactor(), c.factor);
        if (c.block % 4 != 0)
            continue;
        const auto out = Play(reverb, Impulse(static_cast<std::size_t>(c.block) * 300), c.block);
        // The impulse sits 1000 / 48000 s in; the decimation filters add a few samples.
        const double expected = 1000.0 * c.rate / 48000.0;
        EXPECT_NEAR(static_cast<double>(PeakIndex(out)), expected, c.factor == 0 ? 0.5 : 40.0);
        double area = 0.0;
        for (float x : out)
            area += static_cast<double>(x);
        EXPECT_NEAR(area, 0.5, 0.05);
    }
}

// At a decimated rate a reset forgets what the decimating and interpolating filters hold: after
// loud input, a reset reverb answers an impulse as a new one does.
TEST_F(ReverbTest, ResetForgetsEarlierInputAtTheDecimatedRate)
{
    const std::string path = WriteImpulse("ir.wav", 48000, 1, 4000, 0, 0.5f);
    constexpr unsigned kBlock = 96;
    Reverb used("Reverb"), fresh("Reverb");
    for (Reverb* reverb : {&used, &fresh})
    {
        reverb->SetParameterNormalized(Reverb::kWet, 1.0f);
        Request(*reverb, path, 0.0f);
        reverb->Init(kBlock, 96000.0f);
        ASSERT_EQ(reverb->DecimationFactor(), 2u);
    }
    std::vector<float> loud(kBlock * 40);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = std::sin(0.9f * static_cast<float>(i)) * (i % 7 < 3 ? 1.0f : -0.8f);
    (void)Play(used, loud, kBlock);
    used.ResetModule(true);
    const auto afterReset = Play(used, Impulse(kBlock * 100), kBlock);
    const auto reference = Play(fresh, Impulse(kBlock * 100), kBlock);
    float largest = 0.0f;
    for (std::size_t i = 0; i < reference.size(); ++i)
        largest = std::max(largest, std::abs(afterReset[i] - reference[i]));
    EXPECT_LT(largest, 1e-6f);
    EXPECT_GT(std::abs(reference[PeakIndex(reference)]), 0.1f);
}

TEST_F(ReverbTest, CrossfadeBetweenEnginesIsClickFree)
{
    const std::string loud = WriteImpulse("loud.wav", 48000, 1, 4000, 0, 1.0f);
    const std::string soft = WriteImpulse("soft.wav", 48000, 1, 4000, 0, 0.25f);
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    reverb.SetParameterNormalized(Reverb::kEngineCrossfadeDuration, 0.05f);
    Request(reverb, loud, 0.0f);
    reverb.Init(64, 48000.0f);
    const void* first = reverb.Current();
    ASSERT_NE(first, nullptr);
    Request(reverb, soft, 48000.0f);
    std::vector<float> sine(64);
    std::vector<float> out;
    std::size_t t = 0;
    bool fading = false, finished = false;
    int after = 0;
    for (int block = 0; block < 4000 && after < 20; ++block)
    {
        after += finished ? 1 : 0;
        for (float& x : sine)
            x = std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(t++) / 48000.0f);
        const auto y = Play(reverb, sine, 64);
        out.insert(out.end(), y.begin(), y.end());
        fading = fading || reverb.Next() != nullptr;
        finished = finished || (fading && reverb.Next() == nullptr && reverb.FadeValue() == 1.0f);
        if (!fading)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(finished);
    EXPECT_NE(reverb.Current(), first);
    // A 220 Hz sine moves at most 2 pi 220 / 48000 per sample; a click would jump further.
    const float sineStep = 2.0f * std::numbers::pi_v<float> * 220.0f / 48000.0f;
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_LE(std::abs(out[i] - out[i - 1]), sineStep * 1.01f) << "at " << i;
    float lastPeak = 0.0f;
    for (std::size_t i = out.size() - 480; i < out.size(); ++i)
        lastPeak = std::max(lastPeak, std::abs(out[i]));
    EXPECT_NEAR(lastPeak, 0.25f, 0.01f);
}

TEST_F(ReverbTest, ThreeEnginesArrivingDuringAFadePlayFirstAndLastOnly)
{
    const std::string a = WriteImpulse("a.wav", 48000, 1, 1000, 0, 1.0f);
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kEngineCrossfadeDuration, 0.5f);
    Request(reverb, a, 0.0f);
    reverb.Init(64, 48000.0f);
    std::vector<std::shared_ptr<Reverb::Convolver>> built;
    for (int i = 0; i < 3; ++i)
        built.push_back(std::make_shared<Reverb::Convolver>(ConvoEngineConfig{16, {}},
                                                            simd::aligned_vector<float>{1.0f}, simd::aligned_vector<float>{}));
    for (auto& convolver : built)
    {
        convolver->builtForRate = 48000.0f;
        convolver->engine.Prepare(64, 48000.0f);
        convolver->engine.Reset(true);
        reverb.SwapConvolver(convolver, true);
    }
    EXPECT_EQ(reverb.Next(), built[0].get());
    EXPECT_EQ(reverb.Pending(), built[2].get());
    std::vector<float> silence(64, 0.0f);
    for (int i = 0; i < 2000 && reverb.Current() != built[2].get(); ++i)
        Play(reverb, silence, 64);
    EXPECT_EQ(reverb.Current(), built[2].get());
}

// Offline (a render faster than real time), a block waits for the builds posted before it,
// however slow the worker: the impulse requested before the first block is heard from its first
// sample (nothing was heard yet to fade from), and a rebuild asked by a shaping change starts
// its crossfade in the block that asked for it.
TEST_F(ReverbTest, OfflineARequestedImpulseLandsInTheNextBlock)
{
    const std::string path = WriteImpulse("ir.wav", 48000, 1, 2000, 100, 0.5f);
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    reverb.Init(64, 48000.0f);
    ASSERT_EQ(reverb.Current(), nullptr);
    auto fileLoader = reverb.mLoader;
    reverb.mLoader = [&](const std::string& n, AlignedFloatVector& l, AlignedFloatVector& r, float& rate,
                         std::optional<Reverb::IrDecayData>& d) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fileLoader(n, l, r, rate, d);
    };

    Request(reverb, path, 48000.0f);
    const auto out = Play(reverb, Impulse(1024), 64);
    ASSERT_NE(reverb.Current(), nullptr);
    EXPECT_EQ(PeakIndex(out), 100u);
    EXPECT_NEAR(out[100], 0.5f, 1e-4f);

    const void* first = reverb.Current();
    reverb.SetParameterValue(Reverb::kIRGain, -6.0f);
    Play(reverb, std::vector<float>(64, 0.0f), 64);
    EXPECT_EQ(reverb.Current(), first);
    EXPECT_NE(reverb.Next(), nullptr);
    EXPECT_LT(reverb.FadeValue(), 0.1f);
}

TEST_F(ReverbTest, FailedLoadsKeepThePreviousImpulseAndSayWhy)
{
    const std::string good = WriteImpulse("good.wav", 48000, 1, 2000, 100, 0.5f);
    const std::string cases[] = {
        (mFolder / "missing.wav").string(),
        WriteImpulse("three.wav", 48000, 3, 2000, 10, 0.5f),
        WriteImpulse("empty.wav", 48000, 1, 0, 0, 0.5f),
    };
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    Request(reverb, good, 0.0f);
    reverb.Init(64, 48000.0f);
    const void* engine = reverb.Current();
    ASSERT_NE(engine, nullptr);
    std::atomic<int> calls{0};
    auto fileLoader = reverb.mLoader;
    reverb.mLoader = [&](const std::string& n, AlignedFloatVector& l, AlignedFloatVector& r, float& rate,
                         std::optional<Reverb::IrDecayData>& d) {
        const bool ok = fileLoader(n, l, r, rate, d);
        ++calls;
        return ok;
    };
    for (const std::string& path : cases)
        Request(reverb, path, 48000.0f);
    for (int i = 0; i < 500 && calls.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(calls.load(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto out = Play(reverb, Impulse(1024), 64);
    EXPECT_EQ(reverb.Current(), engine);
    EXPECT_EQ(PeakIndex(out), 100u);
}

TEST_F(ReverbTest, ABuildQueuedForAnOldSampleRateIsNeverSwappedIn)
{
    const std::string a = WriteImpulse("a.wav", 48000, 1, 2000, 100, 0.5f);
    const std::string b = WriteImpulse("b.wav", 48000, 1, 2000, 500, 0.5f);
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    Request(reverb, a, 0.0f);
    reverb.Init(64, 44100.0f);
    // Posted at 44.1 kHz, then the host switches to 48 kHz before the audio thread drains it.
    Request(reverb, b, 44100.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Request(reverb, a, 0.0f);
    reverb.Init(64, 48000.0f);
    const void* engine = reverb.Current();
    const auto out = Play(reverb, Impulse(2048), 64);
    EXPECT_EQ(reverb.Next(), nullptr);
    EXPECT_EQ(reverb.Pending(), nullptr);
    EXPECT_EQ(reverb.Current(), engine);
    EXPECT_EQ(PeakIndex(out), 100u);
}

TEST_F(ReverbTest, AudioThreadAllocatesNothingWhileEnginesArriveAndSwap)
{
    const std::string a = WriteImpulse("a.wav", 48000, 2, 48000, 10, 0.5f);
    const std::string b = WriteImpulse("b.wav", 48000, 2, 48000, 20, 0.5f);
    Reverb reverb("Reverb");
    reverb.SetParameterNormalized(Reverb::kWet, 0.5f);
    reverb.SetParameterNormalized(Reverb::kEngineCrossfadeDuration, 0.02f);
    Request(reverb, a, 0.0f);
    reverb.Init(64, 48000.0f);
    const void* first = reverb.Current();
    std::vector<float> in(64, 0.1f), l(64), r(64);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {l.data(), r.data()};
    ModuleProcessContext io;
    io.mInputs = inputs;
    io.mOutputs = outputs;
    io.mInputCount = io.mOutputCount = 2;
    io.mFrameCount = 64;
    test::FlushDenormals ftz;
    test::AllocationCounter counter;
    reverb.RequestImpulse(b.data(), b.size(), true, true, 48000.0f);
    reverb.SetParameterNormalized(Reverb::kPreDelayMs, 0.01f);
    bool swapped = false;
    for (int block = 0; block < 20000 && !swapped; ++block)
    {
        RunModuleBlock(reverb, io);
        swapped = reverb.Current() != first && reverb.Next() == nullptr;
        if (block % 16 == 0)
        {
            counter.Pause();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            counter.Resume();
        }
    }
    counter.Pause();
    EXPECT_TRUE(swapped);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(ReverbTest, NamesLongerThan256CharactersAreRefused)
{
    Reverb reverb("Reverb");
    const std::string name(257, 'n');
    EXPECT_THROW(reverb.RequestImpulse(name.data(), name.size(), true, true, 0.0f), std::exception);
}

TEST(ConvoEngineConfigFunction, CutsTheTemplateToTheImpulseLength)
{
    const auto make = Reverb::MakeConvoEngineConfig(Reverb::kConfigTemplate);
    EXPECT_EQ(make(96000, 512, 48000.0f),
              (ConvoEngineConfig{2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 2, 1}}}));
    EXPECT_EQ(make(2048, 512, 48000.0f), (ConvoEngineConfig{2048, {}}));
    EXPECT_EQ(make(3000, 2048, 48000.0f), (ConvoEngineConfig{4096, {}}));
    // Past the template, the last stage grows: 10 s at 96 kHz.
    const ConvoEngineConfig longest = make(960000, 64, 96000.0f);
    ASSERT_EQ(longest.stages.size(), 4u);
    EXPECT_EQ(longest.stages[3].blockSize, 65536u);
    std::uint64_t covered = longest.headLength;
    for (const FDLStage& stage : longest.stages)
        covered += stage.blockSize * stage.partitionCount;
    EXPECT_GE(covered, 960000u);
    EXPECT_LT(covered - 65536, 960000u);
}

TEST_F(ReverbTest, ReverbsWithBuildsInFlightShutDownCleanly)
{
    const std::string a = WriteImpulse("a.wav", 48000, 2, 96000, 10, 0.5f);
    ASSERT_EQ(test::ThreadsNamed("Resource worker"), 0u);
    ASSERT_EQ(test::ThreadsNamed("ConvoEngine"), 0u);
    for (int round = 0; round < 4; ++round)
    {
        {
            Reverb reverb("Reverb");
            EXPECT_EQ(test::WaitForThreadsNamed("Resource worker", 1), 1u);
            reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
            Request(reverb, a, 0.0f);
            reverb.Init(128, 48000.0f);
            ASSERT_NE(reverb.Current(), nullptr);
            EXPECT_GT(reverb.Current()->engine.WorkerCount(), 0u);
            reverb.SetParameterNormalized(Reverb::kDecay, 0.5f); // a rebuild goes to the worker
            std::vector<float> noise(128 * 40, 0.3f);
            Play(reverb, noise, 128, nullptr, false);
            if (round % 2 == 1)
            {
                // The hook waits for the build under way and leaves no thread of its own running.
                reverb.Terminate();
                EXPECT_EQ(test::ThreadsNamed("Resource worker"), 0u) << round;
                for (const auto* convolver : {reverb.Current(), reverb.Next(), reverb.Pending()})
                {
                    if (convolver != nullptr)
                    {
                        EXPECT_EQ(convolver->engine.WorkerCount(), 0u) << round;
                    }
                }
            }
        }
        // Engines still queued for the audio thread die with the reverb, their workers with them.
        EXPECT_EQ(test::ThreadsNamed("Resource worker"), 0u) << "round " << round;
        EXPECT_EQ(test::ThreadsNamed("ConvoEngine"), 0u) << "round " << round;
    }
}

} // namespace
