#pragma once

// A controller for the host-processing tests: the engine-hosting stand-in of the engine tests
// with the slot records, reserved parameters, notices and timers the processing half asks for,
// and a rig that creates the engine objects over a fake engine library.

#include "support/HostProcessData.h"
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include <public.sdk/source/vst/vstbus.h>

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::test {

class FakeProcessingController : public IProcessingController
{
public:
    IEngineController& GetEngineController() override { return mEngine; }
    IParametersModifier* GetParametersModifier() override { return &mEngine; }
    ITimingSink* GetTimingSink() override { return nullptr; }
    std::string GetHostName() const override { return mHostName; }
    std::uint32_t GetHostCategory() const override { return mHostCategory; }
    bool IsInitialized() const override { return mInitialized.load(); }
    bool IsApplyingPresetData() const override { return mApplyingPreset.load(); }
    bool IsLoadingPreset() const override { return false; }
    bool IsSlotEditorVisible(std::uint32_t) const override { return mEditorVisible; }
    SlotRecord& GetSlotRecord(int group, std::uint32_t slot) override { return mSlots[group != 0 ? 1 : 0][slot]; }
    std::optional<std::uint32_t> FindReservedParamId(std::string_view name, std::uint32_t) const override
    {
        const auto it = mReserved.find(std::string(name));
        return it != mReserved.end() ? std::optional<std::uint32_t>(it->second) : std::nullopt;
    }
    std::optional<std::uint32_t> FindReservedInternalParamId(std::string_view name, std::uint32_t) const override
    {
        if (name == "CPU" && mHasCpu)
            return 7u | kInternalParamBit;
        return std::nullopt;
    }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mEngine.SetParamValue(source, id, value);
    }
    const ParamValue* GetParamRawValue(std::uint32_t id) const override { return mEngine.GetParamRawValue(id); }
    void PostSampleRateNotice(bool unsupported, float minRate, float maxRate) override
    {
        mNotices.push_back({unsupported, minRate, maxRate});
    }
    void NotifyHost(std::int32_t kind, std::int32_t value) override { mHostMessages[kind] = value; }
    void NotifyHostTiming(const std::string& label, const std::string&, float) override { mTimings.push_back(label); }
    void ApplyVoiceConfig(std::uint32_t voices, int) override { mVoices = voices; }
    std::optional<EngineCacheSettings> GetEngineCacheSettings() const override { return mCacheSettings; }
    void SetSwapReleaseTimerRunning(bool running) override { mTimerRunning = running; }
    void OnEngineSwapRequested(std::uint32_t slot) override { mSwapRequested.push_back(slot); }
    void OnEngineSwapped(std::uint32_t slot) override { mSwapped[slot].fetch_add(1); }

    struct Notice
    {
        bool mUnsupported;
        float mMin;
        float mMax;
    };

    StubEngineController mEngine;
    std::string mHostName = "Test Host";
    std::uint32_t mHostCategory = 0;
    std::atomic<bool> mInitialized{true};
    std::atomic<bool> mApplyingPreset{false};
    bool mEditorVisible = false;
    bool mHasCpu = true;
    std::array<std::array<SlotRecord, 3>, 2> mSlots;
    std::map<std::string, std::uint32_t> mReserved;
    std::vector<Notice> mNotices;
    std::map<std::int32_t, std::int32_t> mHostMessages;
    std::vector<std::string> mTimings;
    std::uint32_t mVoices = 0;
    std::optional<EngineCacheSettings> mCacheSettings;
    std::atomic<bool> mTimerRunning{false};
    std::vector<std::uint32_t> mSwapRequested;
    std::array<std::atomic<int>, 3> mSwapped{};
};

// The four bus lists a single-component effect owns.
struct OwnedBusLists
{
    struct Described
    {
        std::string mName;
        Steinberg::Vst::BusType mType;
        std::int32_t mChannels;
    };
    static Described Info(Steinberg::Vst::Bus& bus)
    {
        Steinberg::Vst::BusInfo info{};
        bus.getInfo(info);
        std::string name;
        for (const Steinberg::char16* c = info.name; *c != 0; ++c)
            name += static_cast<char>(*c);
        return {name, info.busType, info.channelCount};
    }

    Steinberg::Vst::BusList mAudioInputs{Steinberg::Vst::kAudio, Steinberg::Vst::kInput};
    Steinberg::Vst::BusList mAudioOutputs{Steinberg::Vst::kAudio, Steinberg::Vst::kOutput};
    Steinberg::Vst::BusList mEventInputs{Steinberg::Vst::kEvent, Steinberg::Vst::kInput};
    Steinberg::Vst::BusList mEventOutputs{Steinberg::Vst::kEvent, Steinberg::Vst::kOutput};

    ControllerProcessing::BusLists Lists() { return {mAudioInputs, mAudioOutputs, mEventInputs, mEventOutputs}; }
    std::vector<std::string> Names(const Steinberg::Vst::BusList& list) const
    {
        std::vector<std::string> names;
        for (const auto& bus : list)
        {
            names.push_back(Info(*bus).mName);
        }
        return names;
    }
};

inline Steinberg::Vst::ProcessSetup MakeSetup(double rate, std::int32_t maxFrames = 512,
                                              std::int32_t sampleSize = Steinberg::Vst::kSample32)
{
    return {Steinberg::Vst::kRealtime, sampleSize, maxFrames, rate};
}

// The fake engine (44-frame sub-blocks, 44.1 to 192 kHz) in the slots of a processing half.
class ProcessingRig
{
public:
    explicit ProcessingRig(std::uint32_t inputs = 0)
    {
        FakeEngineConfig& config = mEngineLibrary.Config();
        config.mParameterCount = 8;
        config.mDiscrete[1] = 3;
        config.mNames[7] = "PresetLoading";
        config.mMinRate = 44100.0f;
        config.mMaxRate = 192000.0f;
        config.mInputs = inputs;
        config.mRecordCalls = false;
        ProcessorDescriptors::Instance()->Clear();
        EXPECT_EQ(ProcessorDescriptors::Instance()->AddDescriptor(mEngineLibrary.Path(), "Engine0", true),
                  ProcessorDescriptors::AddResult::kAdded);
        mInstrument = RegisterTestInstrument();
        mController.mEngine.mInstruments[0] = mInstrument;
        mController.mSlots[0][0].mInstrumentId = static_cast<std::uint32_t>(mInstrument);
        mController.mReserved["MidiEvent"] = 900;
    }
    ~ProcessingRig()
    {
        mProcessing.reset();
        ProcessorDescriptors::Instance()->Clear();
    }

    // Creates the engine objects and binds slot 0 as the controller core would.
    void Create()
    {
        mProcessing = std::make_unique<ControllerProcessing>(mController, mBuses.Lists());
        EXPECT_TRUE(mProcessing->InitProcessing());
        ProcessDataManager& data = *mProcessing->GetProcessDataManager();
        data.PrepareSlot(0);
        SlotDescription description;
        description.mInstrumentId = mInstrument;
        PlugInsManager& manager = *mProcessing->GetPlugInsManager();
        EXPECT_TRUE(manager.BindSlotParams(manager.GetSlots()[0], true, description));
    }
    void SetUpProcessing(double rate, std::int32_t maxFrames = 512)
    {
        EXPECT_EQ(mProcessing->setupProcessing(MakeSetup(rate, maxFrames)), Steinberg::kResultOk);
        mProcessing->setActive(true);
    }
    PlugInHandler& Handler(std::uint32_t slot = 0)
    {
        return *mProcessing->GetPlugInsManager()->GetSlots()[slot].mHandler;
    }
    FakeProcessor& Engine(std::uint32_t slot = 0) { return Fake(Handler(slot)); }

    HandlerLogCapture mLog;
    FakeEngineLibrary mEngineLibrary{HARLOWE_FAKE_ENGINE_PLAIN_PATH};
    FakeProcessingController mController;
    OwnedBusLists mBuses;
    std::int32_t mInstrument = 0;
    std::unique_ptr<ControllerProcessing> mProcessing;
};

} // namespace Quorvel::test
