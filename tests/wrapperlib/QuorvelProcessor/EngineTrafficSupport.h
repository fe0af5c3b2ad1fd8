#pragma once

// A small engine world for the traffic, binding and mixer tests: a stand-in for the plug-in
// controller, an instrument description whose parameters name a fake engine's parameters, and
// a rig that loads the fake engine into the slot manager and sets up the process data manager.

#include "support/HostProcessData.h"
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/IParametersModifier.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::test {

using namespace Quorvel::WrapperLib;

// The controller's part in engine hosting, with values kept in a table. Values read on the audio
// thread are only changed while no block runs.
class StubEngineController : public IEngineController, public IParametersModifier
{
public:
    struct SetCall
    {
        int mSource;
        std::uint32_t mId;
        ParamValue mValue;
    };

    std::uint32_t GetSlotCount() const override { return mSlotCount; }
    std::int32_t GetSlotInstrument(std::uint32_t slot) const override { return slot < 4 ? mInstruments[slot] : 0; }
    bool IsEngineRunning() const override { return mRunning.load(); }
    float GetParamValue(std::uint32_t id) const override
    {
        const auto it = mValues.find(id);
        return it != mValues.end() && it->second.IsFloat() ? it->second.GetFloat() : 0.5f;
    }
    const ParamValue* GetParamRawValue(std::uint32_t id) const override
    {
        const auto it = mValues.find(id);
        return it != mValues.end() ? &it->second : nullptr;
    }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSetCalls.push_back({source, id, value});
    }
    // As the controller does: engine values read back that differ from the host's go to the
    // parameters with the engine as their source.
    void PullEngineOutputParams() override
    {
        ++mPulls;
        if (mReadBackSource == nullptr)
            return;
        auto& lists = mReadBackSource->SwapReadBackLists();
        for (std::uint32_t slot = 0; slot < std::min<std::uint32_t>(mSlotCount, 3); ++slot)
        {
            const ParameterDescriptors* descriptors =
                InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(mInstruments[slot]));
            if (descriptors == nullptr)
                continue;
            for (const auto* list : {&lists[slot].mSaved, &lists[slot].mOther})
            {
                if (list == &lists[slot].mOther && !mSecondList)
                    continue;
                for (const ReadBackEntry& entry : *list)
                {
                    if (!entry.mValue.IsFloat())
                        continue;
                    const std::uint32_t id = MakeSlotParamId(slot, entry.mLocalId);
                    const float value = PlugInHandler::ScaleIProcessorValueToParam(
                        descriptors->GetDescriptor(entry.mLocalId), entry.mValueCount, entry.mValue.GetFloat());
                    if (value != GetParamValue(id))
                        SetParamValue(kSourceEngine, id, ParamValue(value));
                }
            }
        }
    }
    bool IsParamInputLocked() const override { return mLocked; }
    std::optional<std::uint32_t> GetReservedParamId(int kind, std::uint32_t slot) const override
    {
        if (kind == kReservedKeyboardNote && mKeyboardBase)
            return *mKeyboardBase + slot * kSlotIdStride;
        return std::nullopt;
    }
    std::optional<std::uint32_t> GetReservedInternalParamId(int kind, std::uint32_t slot) const override
    {
        if (kind == kReservedMidiChannel && mMidiChannelId && slot == 0)
            return *mMidiChannelId;
        return std::nullopt;
    }
    void ResetMidiTakeover() override { ++mTakeoverResets; }

    // IParametersModifier
    std::optional<float> GetCurrentFloatValue(std::uint32_t id, const SlotDescription&) const override
    {
        const auto it = mValues.find(id);
        if (it != mValues.end())
            return it->second.IsFloat() ? std::optional<float>(it->second.GetFloat()) : std::nullopt;
        return mDefaultFloat;
    }
    int GetInternalParamTableSelector() const override { return 0; }
    const InternalParamTable* GetInternalParamIds(int, std::uint32_t slot) const override
    {
        return slot == 0 && mPresetLoadingId ? &mInternalTable : nullptr;
    }
    bool ReadsSecondReadBackList(std::uint32_t) const override { return mSecondList; }

    std::vector<SetCall> TakeSetCalls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::exchange(mSetCalls, {});
    }
    void UsePresetLoading(std::uint32_t id)
    {
        mPresetLoadingId = id;
        mInternalTable.fill(-1);
        mInternalTable[kPresetLoadingEntry] = static_cast<std::int32_t>(id);
    }

    std::uint32_t mSlotCount = 1;
    std::array<std::int32_t, 4> mInstruments{};
    std::atomic<bool> mRunning{true};
    std::map<std::uint32_t, ParamValue> mValues;
    bool mLocked = false;
    bool mSecondList = false;
    std::optional<float> mDefaultFloat = 0.5f;
    std::optional<std::uint32_t> mKeyboardBase;
    std::optional<std::uint32_t> mMidiChannelId;
    std::atomic<int> mPulls{0};
    PlugInsManager* mReadBackSource = nullptr; // applied by PullEngineOutputParams when set
    std::atomic<int> mTakeoverResets{0};

private:
    std::mutex mMutex;
    std::vector<SetCall> mSetCalls;
    std::optional<std::uint32_t> mPresetLoadingId;
    InternalParamTable mInternalTable{};
};

// Host ids of the test instrument.
namespace TestIds {
inline constexpr std::uint32_t kGain = 0;      // engine P0, read back (engine id 0)
inline constexpr std::uint32_t kMode = 1;      // engine P1, three items
inline constexpr std::uint32_t kDrive = 2;     // engine P2, with a second engine id (P3)
inline constexpr std::uint32_t kNotesOff = 3;  // "VST3_CtrlAllNotesOff", engine P4
inline constexpr std::uint32_t kSoundsOff = 4; // "VST3_CtrlAllSoundsOff", engine P4 as well
inline constexpr std::uint32_t kText = 5;      // data parameter, engine P5
inline constexpr std::uint32_t kUnbound = 6;   // names an engine parameter the engine lacks
inline constexpr std::uint32_t kLinked = 7;    // not transmitted, passes 1 - value to kGain
inline constexpr std::uint32_t kKeyboard = 8;  // first of 128 keyboard-note parameters
inline constexpr std::uint32_t kFirstHelper = kKeyboard + 128; // 2080 MIDI CC helpers
inline constexpr std::uint32_t kMidiChannel = 0 | kInternalParamBit;   // "MIDI Channel"
inline constexpr std::uint32_t kPresetLoading = 1 | kInternalParamBit; // engine "PresetLoading"
} // namespace TestIds

// Registers the test instrument under a new id and returns it. `withUnbound` adds the parameter
// whose engine name the engine does not have.
inline std::int32_t RegisterTestInstrument(bool withUnbound = false)
{
    static std::atomic<std::int32_t> next{700};
    const std::int32_t id = next++;
    InstrumentParamDescArray::AddInstrument(static_cast<std::uint32_t>(id));
    ParameterDescriptors& d = InstrumentParamDescArray::GetInstrumentDescriptors(static_cast<std::uint32_t>(id));
    using Target = ParameterDescriptors::Target;
    const auto host = [&](const std::string& name, const std::string& engine) -> ParamDescriptor {
        ParamDescriptor p;
        p.mName = name;
        p.mProcessorIndex = 0;
        p.mProcessorParamName = engine;
        return p;
    };
    ParamDescriptor gain = host("Gain", "P0");
    gain.mEngineListener = true;
    d.AppendDescriptor(Target::kVst, gain);
    ParamDescriptor mode = host("Mode", "P1");
    mode.mIsList = true;
    ParamItemList& items = d.AddItemList();
    items.mItems = {"A", "B", "C"};
    mode.mItemList = &items;
    mode.mEngineListener = true;
    d.AppendDescriptor(Target::kVst, mode);
    d.AppendDescriptor(Target::kVst, host("Drive", "P2"));
    d.AppendDescriptor(Target::kVst, host("VST3_CtrlAllNotesOff", "P4"));
    d.AppendDescriptor(Target::kVst, host("VST3_CtrlAllSoundsOff", "P4"));
    ParamDescriptor text = host("Text", "P5");
    text.mDefaultValue = ParamValue("hello", 5);
    d.AppendDescriptor(Target::kVst, text);
    ParamDescriptor unbound = host("Unbound", withUnbound ? "Missing" : "P6");
    d.AppendDescriptor(Target::kVst, unbound);
    ParamDescriptor linked = host("Inverse", "");
    linked.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    linked.mInvertedPartner = static_cast<std::int32_t>(TestIds::kGain);
    d.AppendDescriptor(Target::kVst, linked);
    for (int note = 0; note < 128; ++note)
    {
        ParamDescriptor key = host("Key" + std::to_string(note), "");
        key.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
        d.AppendDescriptor(Target::kVst, key);
    }
    d.SetFirstMIDIHelper(TestIds::kFirstHelper);
    for (std::uint32_t h = 0; h < kMidiHelperCount; ++h)
    {
        ParamDescriptor helper = host("CC" + std::to_string(h), "");
        helper.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
        d.AppendDescriptor(Target::kVst, helper);
    }
    ParamDescriptor channel = host("MIDI Channel", "");
    channel.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    d.AppendDescriptor(Target::kInternal, channel);
    d.AppendDescriptor(Target::kInternal, host("Loading", "PresetLoading"));
    return id;
}

// One fake engine (8 parameters) in the slot manager's first slot, the process data manager set
// up over the stub controller, the slot bound.
class EngineRig
{
public:
    explicit EngineRig(std::uint32_t slots = 1, bool withUnbound = false)
    {
        mEngine.Config().mParameterCount = 8;
        mEngine.Config().mDiscrete[1] = 3;
        mEngine.Config().mNames[7] = "PresetLoading";
        mEngine.Config().mInputs = slots > 1 ? 4 : 0;
        ProcessorDescriptors::Instance()->Clear();
        for (std::uint32_t s = 0; s < std::max<std::uint32_t>(slots, 1); ++s)
            EXPECT_EQ(ProcessorDescriptors::Instance()->AddDescriptor(mEngine.Path(), "Engine" + std::to_string(s),
                                                                      s == 0),
                      ProcessorDescriptors::AddResult::kAdded);
        mInstrument = RegisterTestInstrument(withUnbound);
        mController.mSlotCount = slots;
        for (std::uint32_t s = 0; s < slots; ++s)
            mController.mInstruments[s] = mInstrument;
        mController.mKeyboardBase = TestIds::kKeyboard;
        mController.mMidiChannelId = TestIds::kMidiChannel;
        mController.mValues[TestIds::kMidiChannel] = ParamValue(0.0f);
        mController.UsePresetLoading(TestIds::kPresetLoading);
        mManager = std::make_unique<PlugInsManager>();
        EXPECT_TRUE(mManager->Init(&mController, nullptr));
        EXPECT_TRUE(mManager->LoadPlugInsFactories());
        for (std::uint32_t s = 1; s < slots; ++s)
            EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetSlots()[s], static_cast<std::int32_t>(s),
                                                             mInstrument));
        mData.SetUp(&mController, mManager.get());
        for (std::uint32_t s = 0; s < slots; ++s)
        {
            mData.PrepareSlot(s);
            Bind(s);
        }
    }
    ~EngineRig() { ProcessorDescriptors::Instance()->Clear(); }

    bool Bind(std::uint32_t slot, bool fromPreset = true)
    {
        SlotDescription description = Describe(slot);
        return mManager->BindSlotParams(mManager->GetSlots()[slot], fromPreset, description);
    }
    SlotDescription Describe(std::uint32_t slot)
    {
        SlotDescription description;
        description.mInstrumentId = mInstrument;
        description.mSlotIndex = slot;
        return description;
    }
    PlugInHandler& Handler(std::uint32_t slot = 0) { return *mManager->GetSlots()[slot].mHandler; }
    FakeProcessor& Engine(std::uint32_t slot = 0) { return Fake(Handler(slot)); }
    ParameterDescriptors& Descriptors()
    {
        return InstrumentParamDescArray::GetInstrumentDescriptors(static_cast<std::uint32_t>(mInstrument));
    }

    FakeEngineLibrary mEngine{HARLOWE_FAKE_ENGINE_PLAIN_PATH};
    StubEngineController mController;
    std::int32_t mInstrument = 0;
    std::unique_ptr<PlugInsManager> mManager;
    ProcessDataManager mData;
};

} // namespace Quorvel::test
