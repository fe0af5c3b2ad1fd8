#pragma once

// Fixtures for the sample-player tests: temporary folders, sine samples written with libsndfile,
// a block runner with an event list, a log capture and spectral probes.

#include "basictools/CLog.h"
#include "engine/dsp/Module.h"
#include "engine/processor/EventList.h"
#include "engine/processor/SimpleSFZPlayer.h"

#include "support/TempFolder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::engine::test {

namespace fs = std::filesystem;

using TempFolder = Quorvel::test::TempFolder;

// A mono float WAV sine of whole periods, so that looping it over its full length is seamless.
inline void WriteSine(const fs::path& file, double frequency, int sampleRate = 48000, double seconds = 1.0)
{
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<float> data(frames);
    for (std::size_t i = 0; i < frames; ++i)
        data[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
    sf_writef_float(out, data.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
}

// An instrument of one looping sine region over the whole keyboard, native pitch on key 60.
inline std::string SineInstrument(const std::string& sample, int frames = 48000)
{
    return "<region> sample=" + sample + " lokey=0 hikey=127 pitch_keycenter=60 loop_mode=loop_continuous"
           " loop_start=0 loop_end=" + std::to_string(frames - 1) + " ampeg_release=0.005 bend_up=200\n";
}

inline uint32_t NoteOnWord(int key, int velocity) { return 0x90u | unsigned(key) << 8 | unsigned(velocity) << 16; }
inline uint32_t NoteOffWord(int key) { return 0x80u | unsigned(key) << 8 | 64u << 16; }
inline uint32_t ControlWord(int controller, int value)
{
    return 0xB0u | unsigned(controller) << 8 | unsigned(value) << 16;
}

// Magnitude of `frequency` in the signal (Hann-windowed single-bin DFT), as a sine amplitude.
inline double ToneAmplitude(const std::vector<float>& signal, double frequency, double sampleRate)
{
    const std::size_t n = signal.size();
    if (n == 0)
        return 0.0;
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
        const double phase = 2.0 * M_PI * frequency * double(i) / sampleRate;
        re += w * signal[i] * std::cos(phase);
        im -= w * signal[i] * std::sin(phase);
    }
    return 4.0 * std::sqrt(re * re + im * im) / double(n);
}

inline double Rms(const std::vector<float>& signal)
{
    double sum = 0.0;
    for (float v : signal)
        sum += double(v) * v;
    return signal.empty() ? 0.0 : std::sqrt(sum / double(signal.size()));
}

// Polls `condition` until it holds or `seconds` pass.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = 20.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A player whose full-layer loads wait at a gate until the test opens it, and which counts
// the loads the engine was asked for.
class GatedPlayer : public SimpleSFZPlayer
{
public:
    explicit GatedPlayer(bool gateFullLayer) : SimpleSFZPlayer("Player", 128), mGateClosed(gateFullLayer) {}
    ~GatedPlayer() override
    {
        Open();
        Terminate();
    }
    void Open()
    {
        std::lock_guard lock(mMutex);
        mGateClosed = false;
        mCondition.notify_all();
    }
    int Loads(Layer layer) const { return mLoads[layer].load(); }
    std::string LastPath(Layer layer)
    {
        std::lock_guard lock(mMutex);
        return mLastPath[layer];
    }

protected:
    bool LoadInstrument(Layer layer, const char* path) override
    {
        {
            std::unique_lock lock(mMutex);
            mLastPath[layer] = path;
            if (layer == kFullLayer)
                mCondition.wait_for(lock, std::chrono::seconds(30), [this] { return !mGateClosed; });
        }
        ++mLoads[layer];
        return SimpleSFZPlayer::LoadInstrument(layer, path);
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mGateClosed;
    std::string mLastPath[2];
    std::atomic<int> mLoads[2] = {0, 0};
};

// Runs a module block by block as its container does, collecting the left channel (and the
// right one) of everything rendered.
class BlockRunner
{
public:
    BlockRunner(dsp::Module& module, unsigned block, float sampleRate)
        : mModule(module), mBlock(block), mLeft(block + 4), mRight(block + 4)
    {
        module.Init(block, sampleRate);
    }

    // Blocks as a render faster than real time runs them.
    void SetOffline(bool offline) { mOffline = offline; }

    void Push(uint32_t word)
    {
        mEvents.PushMidi(uint8_t(word & 0xFF), uint8_t((word >> 8) & 0xFF), uint8_t((word >> 16) & 0xFF));
    }

    // One block of `frames` frames with the events pushed since the last block.
    bool Run(unsigned frames)
    {
        float* outputs[2] = {mLeft.data(), mRight.data()};
        dsp::ModuleProcessContext context;
        context.mOutputs = outputs;
        context.mOutputCount = 2;
        context.mFrameCount = frames;
        context.mEventsIn = &mEvents;
        context.mOffline = mOffline ? 1u : 0u;
        std::fill(mLeft.begin(), mLeft.end(), 1.0f); // the player must overwrite its outputs
        std::fill(mRight.begin(), mRight.end(), 1.0f);
        const bool processed = dsp::RunModuleBlock(mModule, context);
        mEvents.mCount = 0;
        mLastLeft.assign(mLeft.begin(), mLeft.begin() + frames);
        mLastRight.assign(mRight.begin(), mRight.begin() + frames);
        return processed;
    }

    // `seconds` of full blocks; returns the left channel.
    std::vector<float> Render(double seconds, float sampleRate = 48000.0f)
    {
        std::vector<float> left;
        const auto blocks = static_cast<unsigned>(seconds * sampleRate / mBlock);
        for (unsigned b = 0; b < blocks; ++b) {
            Run(mBlock);
            left.insert(left.end(), mLastLeft.begin(), mLastLeft.end());
        }
        return left;
    }

    const std::vector<float>& LastLeft() const { return mLastLeft; }
    const std::vector<float>& LastRight() const { return mLastRight; }
    dsp::EventList& Events() { return mEvents; }

private:
    dsp::Module& mModule;
    unsigned mBlock;
    std::vector<float> mLeft, mRight, mLastLeft, mLastRight;
    dsp::EventList mEvents;
    bool mOffline = false;
};

// Switches the log on for the scope (categories of the player, the samples search and the
// engine at debug) and keeps its lines.
class LogLines : public CLog::Output
{
public:
    LogLines()
    {
        mConfig = mFolder.WriteText("log.conf", "LogInRelease 1\nLogOutputColors 0\ndescription debug\n"
                                                "process debug\naudio_engine debug\n")
                      .string();
        testing::internal::CaptureStdout();
        const std::string config = mConfig;
        CLog::AttachClient([config] { return config; });
        CLog::Instance()->SetOutput(this);
    }
    ~LogLines() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    TempFolder mFolder;
    std::string mConfig;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Quorvel::engine::test
