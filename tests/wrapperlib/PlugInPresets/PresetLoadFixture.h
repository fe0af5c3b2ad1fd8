#pragma once

// The loader and loading tests' common ground: a plug-in preset manager over the fake
// controller, preset files in a temporary bank folder, a gate that holds the loader thread
// inside a first step, and waits that keep the message thread (the test's) pumping.

#include "tests/wrapperlib/PlugInPresets/FakePresetController.h"
#include "tests/wrapperlib/PlugInPresets/PresetLogCapture.h"
#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib::test {

// Holds every thread that reaches it until opened.
class Gate
{
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        ++mArrived;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    bool WaitForArrivals(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mArrived >= count; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mArrived = 0;
    bool mOpen = false;
};

class PresetLoadFixture : public ::testing::Test
{
protected:
    static constexpr const char* kBank = "Bank";

    void TearDown() override
    {
        mGate.Open();
        mManager.reset();
    }

    void MakeManager()
    {
        mManager = std::make_unique<PresetManager>(&mController, mFolder.Path().string());
    }

    // A preset file of this instrument whose Gain is `gain`; returns its path.
    std::string WritePreset(const std::string& name, float gain = 0.5f, std::uint32_t instrument = kInstrument)
    {
        JuceQuorvelLib::PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPackName = kBank;
        preset.mId.mInstrumentId = instrument;
        preset.mId.mVersion = "1.0.5.6366";
        preset.mParameters["Gain"] = gain;
        const std::filesystem::path path = mFolder.Path() / kBank / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(JuceQuorvelLib::WritePresetFile(path, preset));
        return path.string();
    }

    static PresetLoadRequest Request(const std::string& path, std::uint32_t slot = 0, bool asynchronous = true)
    {
        PresetLoadRequest request;
        request.mPath = path;
        request.mSlot = slot;
        request.mAsynchronous = asynchronous;
        return request;
    }

    // Holds the loader thread when it starts applying a preset.
    void HoldLoaderThread()
    {
        mController.mOnApplyStart = [this] {
            if (AsyncPresetLoader::IsLoaderThread())
                mGate.Pass();
        };
    }

    // Pumps the message thread until `done` (false after ten seconds).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            mController.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits, without running the message thread, until `done` (false after ten seconds).
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Pumps until the loader has nothing queued or running and nothing waits for the message thread.
    bool Settle()
    {
        return PumpUntil([this] {
            return mManager->GetAsyncLoader().GetQueuedCount() == 0 && !mManager->GetAsyncLoader().IsLoading() &&
                   !mManager->IsLoadPending() && mController.Posted() == 0;
        });
    }

    // Presets whose first step ran, in order ("name Async" or "name Sync").
    std::vector<std::string> FirstSteps() const { return StepNames("' Step 1 "); }
    // Presets whose second step ran, in order.
    std::vector<std::string> SecondSteps() const { return StepNames("' Step 2"); }
    std::vector<std::string> StepNames(const std::string& marker) const
    {
        std::vector<std::string> steps;
        for (const auto& timing : mController.Timings())
        {
            const std::string& label = timing.mLabel;
            const auto end = label.find(marker);
            if (label.rfind("Load '", 0) != 0 || end == std::string::npos)
                continue;
            const std::string rest = label.substr(end + marker.size());
            steps.push_back(label.substr(6, end - 6) + (rest.empty() ? "" : " " + rest));
        }
        return steps;
    }

    PresetLogCapture mLog;
    Quorvel::test::TempFolder mFolder{"harlowe_plugin_presets_"};
    FakePresetController mController;
    Gate mGate;
    std::unique_ptr<PresetManager> mManager;
};

} // namespace Quorvel::WrapperLib::test
