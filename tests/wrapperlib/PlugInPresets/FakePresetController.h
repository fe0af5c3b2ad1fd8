#pragma once

// A controller for the preset tests: two parameter sets built from the registered descriptions,
// the calls of the load steps recorded, a message thread that is the test's own thread (its
// queue runs when the test pumps it) and, on demand, the real slot manager over the fake engine
// library so the processing lock words are the real ones.

#include "tests/wrapperlib/PlugInPresets/TestInstrument.h"
#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib::test {

// Remembers every value it is given.
class RecordingParam : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;
    void ApplyValue(const ParamValue&, int source) override
    {
        ++mApplied;
        mLastSource = source;
    }
    int mApplied = 0;
    int mLastSource = -1;
};

class FakePresetController : public IPresetController, public ITimingSink
{
public:
    struct SetCall
    {
        int mSource;
        std::uint32_t mId;
        ParamValue mValue;
    };
    struct Timing
    {
        std::string mLabel;
        std::string mUnit;
        double mValue;
    };

    // `testInstruments`: register the tests' descriptions; a benchmark brings its own.
    explicit FakePresetController(bool testInstruments = true)
        : mMessageThread(std::this_thread::get_id())
        , mProxy(3, kInstrument)
    {
        if (testInstruments)
            RegisterTestInstruments();
        for (int set = 0; set < 2; ++set)
            SetSlotInstrumentIn(set, 0, kInstrument);
    }
    ~FakePresetController() override
    {
        mEngines.reset();
        ProcessorDescriptors::Instance()->Clear();
    }

    // The real slot manager with one slot over the fake engine library.
    void StartEngine(const std::string& fakeEnginePath)
    {
        ProcessorDescriptors::Instance()->Clear();
        ProcessorDescriptors::Instance()->AddDescriptor(fakeEnginePath, "Main", true);
        mEngines = std::make_unique<PlugInsManager>();
        mEngines->Init(nullptr, this);
        mEngines->LoadPlugInsFactories();
        mEngineSlots = static_cast<std::uint32_t>(mEngines->GetSlots().size());
        mEngineReady = true;
        mProcessing = true;
    }

    // ---- Parameters ---------------------------------------------------------------------------
    std::uint32_t GetSlotInstrumentId(std::uint32_t slot, int set) const override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return slot < 3 ? mInstruments[Set(set)][slot] : 0;
    }
    void SetSlotInstrument(std::uint32_t slot, std::uint32_t instrumentId) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (int set = 0; set < 2; ++set)
            SetSlotInstrumentIn(set, slot, instrumentId);
    }
    void EnsureSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, int set) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (mInstruments[Set(set)][slot] != instrumentId)
            SetSlotInstrumentIn(Set(set), slot, instrumentId);
    }
    const InstrumentParamDescProxy& GetDescriptorProxy() const override { return mProxy; }
    BaseParameter* FindParameter(std::uint32_t id, int set) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        auto& params = mParams[Set(set)];
        const auto found = params.find(id);
        return found != params.end() ? found->second.get() : nullptr;
    }
    RecordingParam& Param(std::uint32_t id, int set = kCurrentParamSet)
    {
        return static_cast<RecordingParam&>(*FindParameter(id, set));
    }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mSetCalls.push_back({source, id, value});
        if (BaseParameter* p = FindParameter(id, kCurrentParamSet))
            p->GetValue() = value;
    }
    std::optional<std::uint32_t> FindWellKnownParam(std::uint32_t slot, const std::string& name) const override
    {
        const ParameterDescriptors* d = InstrumentParamDescArray::FindInstrumentDescriptors(GetSlotInstrumentId(slot, 0));
        if (d == nullptr || slot > 2)
            return std::nullopt;
        std::uint32_t index = 0;
        for (const ParamDescriptor& descriptor : d->mInternalParamDescriptors)
        {
            if (descriptor.mName == name)
                return Internal(index, slot);
            ++index;
        }
        return std::nullopt;
    }
    bool GetMappingChangeFlag() const override { return mMappingChanged; }

    // ---- Flags ----------------------------------------------------------------------------------
    bool IsRestoringHostState() const override { return mRestoring; }
    bool IsApplyingPresetValues() const override { return mApplying; }
    void SetApplyingPresetValues(bool applying) override
    {
        mApplying = applying;
        if (applying && mOnApplyStart)
            mOnApplyStart();
    }
    bool IsPresetLoading() const override { return mLoading; }
    void SetPresetLoading(bool loading) override { mLoading = loading; }
    bool IsEngineTransitionActive() const override { return mTransition; }
    bool IsProcessing() const override { return mProcessing; }
    bool IsEngineReady() const override { return mEngineReady; }

    // ---- Engine slots -----------------------------------------------------------------------------
    PlugInsManager* GetPlugInsManager() override { return mEngines.get(); }
    std::uint32_t GetEngineSlotCount() const override { return mEngineSlots; }
    SlotRecord& GetSlotRecord(std::uint32_t slot) override { return mSlotRecords[slot]; }
    void ReleaseParkedProcessors() override { ++mParkedReleases; }
    void SwapSlotEngine(std::uint32_t slot, std::uint32_t instrumentId, bool asynchronous) override
    {
        Record("swap slot " + std::to_string(slot) + " " + std::to_string(instrumentId) + (asynchronous ? " async" : ""));
    }
    void SwapMainEngine(std::uint32_t instrumentId, std::uint32_t part1, std::uint32_t part2, bool asynchronous) override
    {
        Record("swap main " + std::to_string(instrumentId) + " " + std::to_string(part1) + " " + std::to_string(part2) +
               (asynchronous ? " async" : ""));
    }
    void StopSwapTimer() override { ++mSwapTimerStops; }

    // ---- After a load -----------------------------------------------------------------------------
    void AlignSecondSlotRecord(std::uint32_t slot) override { Record("align " + std::to_string(slot)); }
    void ResetMappingLoadState() override { Record("reset mappings"); }
    void SlotLoadHook(std::uint32_t slot, bool) override { Record("hook " + std::to_string(slot)); }
    bool ReapplyLockedValues(std::uint32_t) override { return mLockChangesValue; }
    void ResendLinkedValues(std::uint32_t) override {}
    void RefreshSamples(std::uint32_t) override {}
    bool BindSlotParamsToEngines(std::uint32_t slot) override
    {
        Record("bind " + std::to_string(slot));
        if (mEngines != nullptr)
            mLockHeldWhileBinding = mEngines->GetSlotProcessLocks()[0].load() == 2;
        return mBindResult;
    }
    void UpdateMappingCurrentSlot(std::uint32_t) override {}
    void ReadMultiCoreFlag() override {}
    void AfterLoadPass(std::uint32_t slot, int code) override
    {
        Record("after " + std::to_string(slot) + " " + std::to_string(code));
    }
    bool NotifyHardwarePresetChanged() override
    {
        Record("hardware");
        return true;
    }
    bool RestartComponent(std::int32_t flags) override
    {
        Record("restart " + std::to_string(flags));
        return true;
    }
    void BeginPresetUndoStep(int) override { Record("undo begin"); }
    void EndPresetUndoStep() override { Record("undo end"); }

    // ---- Threads and timing --------------------------------------------------------------------------
    ITimingSink* GetTimingSink() override { return this; }
    void ReportTiming(const std::string& label, const std::string& unit, double, double value) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mTimings.push_back({label, unit, value});
    }
    bool HasMessageThread() const override { return mHasMessageThread; }
    bool IsMessageThread() const override { return std::this_thread::get_id() == mMessageThread; }
    void PostToMessageThread(std::function<void()> call) override
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.push_back(std::move(call));
    }
    // Runs what was posted so far (and what those calls post in turn); returns how many ran.
    int Pump()
    {
        int ran = 0;
        for (;;)
        {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mQueueMutex);
                if (mQueue.empty())
                    return ran;
                call = std::move(mQueue.front());
                mQueue.pop_front();
            }
            call();
            ++ran;
        }
    }
    std::size_t Posted() const
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        return mQueue.size();
    }

    std::vector<Timing> Timings() const
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return mTimings;
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return mEvents;
    }
    bool Happened(const std::string& event) const
    {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    void ClearEvents()
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mEvents.clear();
        mSetCalls.clear();
        mTimings.clear();
    }

    std::atomic<bool> mRestoring{false};
    std::atomic<bool> mApplying{false};
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mTransition{false};
    std::atomic<bool> mProcessing{false};
    std::atomic<bool> mEngineReady{false};
    std::atomic<bool> mMappingChanged{false};
    std::atomic<bool> mHasMessageThread{true};
    // Runs on the applying thread when a first step starts applying values (set before loads).
    std::function<void()> mOnApplyStart;
    bool mLockChangesValue = false;
    bool mBindResult = true;
    bool mLockHeldWhileBinding = false;
    std::uint32_t mEngineSlots = 0;
    int mParkedReleases = 0;
    int mSwapTimerStops = 0;
    std::vector<SetCall> mSetCalls;
    std::vector<Timing> mTimings;
    std::array<SlotRecord, 3> mSlotRecords;
    std::thread::id mMessageThread;

private:
    static int Set(int set) { return set == kIncomingParamSet ? 1 : 0; }

    void Record(const std::string& event)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mEvents.push_back(event);
    }

    // Replaces the slot's parameters in one set by fresh ones of the instrument.
    void SetSlotInstrumentIn(int set, std::uint32_t slot, std::uint32_t instrumentId)
    {
        auto& params = mParams[set];
        for (auto it = params.begin(); it != params.end();)
            it = GetSlotFromParamId(it->first) == slot ? params.erase(it) : std::next(it);
        mInstruments[set][slot] = instrumentId;
        const ParameterDescriptors* d = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
        if (d == nullptr)
            return;
        const auto add = [&](const ParamDescriptor& descriptor, std::uint32_t id) {
            auto p = std::make_unique<RecordingParam>(id, descriptor.mName, descriptor.mIsList, descriptor.mItemList, "",
                                                      descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat()
                                                                                         : 0.0f,
                                                      nullptr);
            p->GetValue() = descriptor.mDefaultValue;
            params[id] = std::move(p);
        };
        std::uint32_t index = 0;
        for (const ParamDescriptor& descriptor : d->mInternalParamDescriptors)
            add(descriptor, Internal(index++, slot));
        index = 0;
        for (const ParamDescriptor& descriptor : d->mVstParamDescriptors)
            add(descriptor, MakeSlotParamId(slot, index++));
    }

    mutable std::recursive_mutex mMutex;
    InstrumentParamDescProxy mProxy;
    std::array<std::array<std::uint32_t, 3>, 2> mInstruments{};
    std::array<std::map<std::uint32_t, std::unique_ptr<RecordingParam>>, 2> mParams;
    std::vector<std::string> mEvents;
    std::unique_ptr<PlugInsManager> mEngines;
    mutable std::mutex mQueueMutex;
    std::deque<std::function<void()>> mQueue;
};

} // namespace Quorvel::WrapperLib::test
