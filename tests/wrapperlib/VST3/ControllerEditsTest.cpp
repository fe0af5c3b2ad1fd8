// The edit path: sources and what they trigger, the host's edit calls, host values, and writes
// from other threads handed to the message thread in order.
#include "ControllerTestSupport.h"

#include "support/AllocationCounter.h"

#include <cmath>
#include <map>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

class ControllerEdits : public ControllerTest
{
protected:
    void SetUp() override
    {
        mController = Make(SmallDescription());
        const std::uint32_t instrument = mController->GetInstrumentId();
        mVolume = InstrumentParamDescArray::FindParamIdByName(instrument, "Volume").value();
        mMode = InstrumentParamDescArray::FindParamIdByName(instrument, "Mode").value();
        mVariations = InstrumentParamDescArray::FindParamIdByName(instrument, "Variations").value();
    }
    void TearDown() override { Finish(mController); }

    bool Write(int source, std::uint32_t id, float value)
    {
        bool result = false;
        RunOnMessageThread([&] {
            ParamValue v(value);
            result = mController->SetParamValue(source, id, v);
        });
        return result;
    }
    float Value(std::uint32_t id) { return mController->GetParamFloatValue(id); }

    Steinberg::IPtr<BaseController> mController;
    std::uint32_t mVolume = 0;
    std::uint32_t mMode = 0;
    std::uint32_t mVariations = 0;
};

TEST_F(ControllerEdits, EveryRegistrationHandsOutANewSourceFromThirteen)
{
    RecordingListener listener;
    EXPECT_EQ(mController->RegisterParamListener(mVolume, &listener), 13u);
    EXPECT_EQ(mController->RegisterParamListener(mVolume, &listener), 14u);
    EXPECT_EQ(mController->RegisterParamListener(kNoParamId, &listener), 15u);
    EXPECT_EQ(mController->RegisterParamListener(mVolume, nullptr), 16u);
    EXPECT_EQ(listener.GetRegistrationCount(), 1u);
    Write(16, mVolume, 0.25f);
    // Registered once: told once.
    EXPECT_EQ(listener.Changes().size(), 1u);
    mController->UnregisterController(mVolume, &listener);
    EXPECT_EQ(listener.GetRegistrationCount(), 0u);
    mController->ChangeRegisteredController(&listener, kNoParamId, mMode);
    EXPECT_NE(listener.FindRegistration(mMode), nullptr);
    mController->ChangeRegisteredController(&listener, mMode, kNoParamId);
    EXPECT_EQ(listener.FindRegistration(mMode), nullptr);
}

TEST_F(ControllerEdits, AnEditorChangePerformsOneHostEditWhileTheIdIsMarkedPerforming)
{
    EXPECT_TRUE(Write(BaseController::kFirstListenerSource, mVolume, 0.25f));
    EXPECT_FLOAT_EQ(Value(mVolume), 0.25f);
    const std::string id = std::to_string(mVolume);
    EXPECT_EQ(mHandler.Calls(), std::vector<std::string>{"perform " + id + " 0.25 during " + id});
    EXPECT_EQ(mController->GetParamIdPerformingEdit(), kNoParamId);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(mVolume), 0.25);
}

TEST_F(ControllerEdits, ASingleEditIsFramedByBeginAndEnd)
{
    EXPECT_TRUE(Write(BaseController::kSourceSingleEdit, mMode, 1.0f));
    const std::string id = std::to_string(mMode);
    EXPECT_EQ(mHandler.Calls(), (std::vector<std::string>{"begin " + id, "perform " + id + " 1 during " + id, "end " + id}));
}

struct SourceCase
{
    int mSource;
    bool mStored;
    bool mNotified;
    bool mResult;
    bool mPushed;
};

class ControllerSources : public ControllerEdits, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(ControllerSources, EachSourceStoresNotifiesAndPushesAsItsKindSays)
{
    const SourceCase& c = GetParam();
    RecordingListener listener;
    mController->RegisterParamListener(mVolume, &listener);
    EXPECT_EQ(Write(c.mSource, mVolume, 0.75f), c.mResult);
    EXPECT_EQ(Value(mVolume) == 0.75f, c.mStored);
    const auto changes = listener.Changes();
    EXPECT_EQ(!changes.empty(), c.mNotified);
    if (!changes.empty())
    {
        EXPECT_EQ(changes.back().mSource, c.mSource);
        EXPECT_FLOAT_EQ(changes.back().mValue, 0.75f);
    }
    EXPECT_EQ(!mHandler.Calls().empty(), c.mPushed);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, ControllerSources,
    ::testing::Values(SourceCase{BaseController::kSourceHost, true, true, true, false},
                      SourceCase{BaseController::kSourceVst2Host, true, false, true, false},
                      SourceCase{BaseController::kSourceController, true, true, true, true},
                      SourceCase{BaseController::kSourceEngine, true, true, true, false},
                      SourceCase{BaseController::kSourceLockRestore, true, false, true, false},
                      SourceCase{BaseController::kSourceMidi, true, true, true, false},
                      SourceCase{BaseController::kSourceMidiPreview, false, true, false, false},
                      SourceCase{BaseController::kSourceMapping, true, true, true, false},
                      SourceCase{BaseController::kSourceMacro, true, true, true, true},
                      SourceCase{BaseController::kSourceMidiRpn, true, true, true, true},
                      SourceCase{40, true, true, true, true}),
    [](const auto& info) { return "Source" + std::to_string(info.param.mSource); });

TEST_F(ControllerEdits, AValueOfTheWrongKindIsRefused)
{
    bool result = true;
    RunOnMessageThread([&] {
        ParamValue data("abcd", 4);
        result = mController->SetParamValue(BaseController::kSourceController, mVolume, data);
    });
    EXPECT_FALSE(result);
    EXPECT_FLOAT_EQ(Value(mVolume), 0.5f);
    EXPECT_FALSE(Write(BaseController::kSourceController, 3000000, 0.5f));
    EXPECT_FALSE(Write(BaseController::kSourceController, kNoParamId, 0.5f));
}

TEST_F(ControllerEdits, BeginAndEndEditTrackOneHostGesture)
{
    const std::string a = std::to_string(mVolume);
    const std::string b = std::to_string(mMode);
    RunOnMessageThread([&] {
        mController->BeginEdit(13, mVolume);
        mController->BeginEdit(13, mVolume);
        EXPECT_EQ(mController->GetEditedParamId(), mVolume);
        mController->BeginEdit(13, mMode); // replaces the open gesture (logged)
        EXPECT_EQ(mController->GetEditedParamId(), mMode);
        mController->EndEdit(13, mVolume); // closes for the id given (logged)
        EXPECT_EQ(mController->GetEditedParamId(), kNoParamId);
        mController->EndEdit(13, mVolume); // nothing open
        mController->BeginEdit(13, mVariations); // internal: no host gesture
    });
    EXPECT_EQ(mHandler.Calls(), (std::vector<std::string>{"begin " + a, "begin " + b, "end " + a}));
}

TEST_F(ControllerEdits, HostValuesOutOfRangeEqualOrUnderEditChangeNothing)
{
    RecordingListener listener;
    mController->RegisterParamListener(mVolume, &listener);
    EXPECT_EQ(mController->setParamNormalized(mVolume, -1.0), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mVolume, 1.5), Steinberg::kResultFalse);
    EXPECT_EQ(mController->setParamNormalized(mVolume, -0.5), Steinberg::kResultFalse);
    EXPECT_EQ(mController->setParamNormalized(mVolume, std::nan("")), Steinberg::kResultFalse);
    EXPECT_EQ(mController->setParamNormalized(mVolume, 0.5), Steinberg::kResultOk); // equal
    RunOnMessageThread([&] { mController->BeginEdit(13, mVolume); });
    EXPECT_EQ(mController->setParamNormalized(mVolume, 0.9), Steinberg::kResultOk);
    Flush(*mController);
    EXPECT_FLOAT_EQ(Value(mVolume), 0.5f);
    EXPECT_TRUE(listener.Changes().empty());
    RunOnMessageThread([&] { mController->EndEdit(13, mVolume); });

    EXPECT_EQ(mController->setParamNormalized(mVolume, 0.9), Steinberg::kResultOk);
    Flush(*mController);
    EXPECT_FLOAT_EQ(Value(mVolume), 0.9f);
    ASSERT_EQ(listener.Changes().size(), 1u);
    EXPECT_EQ(listener.Changes()[0].mSource, BaseController::kSourceHost);
    // A host value is not sent back to the host.
    EXPECT_EQ(mHandler.Calls(), (std::vector<std::string>{"begin " + std::to_string(mVolume), "end " + std::to_string(mVolume)}));
    EXPECT_EQ(mController->setParamNormalized(kInternalParamBit, 0.5), Steinberg::kResultFalse);
    EXPECT_EQ(mController->GetParamIdAutomation(), kNoParamId);
}

TEST_F(ControllerEdits, WritesFromThreeThreadsArriveInTheirOrder)
{
    RecordingListener listener;
    for (std::uint32_t id : {mVolume, mMode, mVariations})
        mController->RegisterParamListener(id, &listener);
    constexpr int kWrites = 500;
    std::vector<std::thread> writers;
    for (std::uint32_t id : {mVolume, mMode, mVariations})
        writers.emplace_back([&, id] {
            for (int i = 1; i <= kWrites; ++i)
            {
                ParamValue value(static_cast<float>(i) / kWrites);
                ASSERT_TRUE(mController->SetParamValue(BaseController::kSourceEngine, id, value));
                EXPECT_TRUE(value.IsFloat());
                EXPECT_EQ(value.GetFloat(), 0.0f); // moved into the message
            }
        });
    for (auto& writer : writers)
        writer.join();
    Flush(*mController);
    std::map<std::uint32_t, std::vector<float>> seen;
    for (const auto& change : listener.Changes())
        seen[change.mId].push_back(change.mValue);
    for (std::uint32_t id : {mVolume, mMode, mVariations})
    {
        ASSERT_EQ(seen[id].size(), static_cast<std::size_t>(kWrites)) << id;
        for (int i = 0; i < kWrites; ++i)
            ASSERT_FLOAT_EQ(seen[id][static_cast<std::size_t>(i)], static_cast<float>(i + 1) / kWrites);
        EXPECT_FLOAT_EQ(Value(id), 1.0f);
    }
}

TEST_F(ControllerEdits, AHandedOverValueEqualToTheStoredOneChangesNothing)
{
    RecordingListener listener;
    mController->RegisterParamListener(mVolume, &listener);
    std::thread other([&] {
        ParamValue same(0.5f);
        EXPECT_TRUE(mController->PostToMessageThread(BaseController::kSourceEngine, mVolume, same));
        ParamValue changed(0.6f);
        EXPECT_TRUE(mController->PostToMessageThread(BaseController::kSourceEngine, mVolume, changed));
    });
    other.join();
    Flush(*mController);
    ASSERT_EQ(listener.Changes().size(), 1u);
    EXPECT_FLOAT_EQ(listener.Changes()[0].mValue, 0.6f);
}

TEST_F(ControllerEdits, TheAudioThreadSetsValuesWithoutAllocatingAndTheyApplyLater)
{
    std::size_t allocations = 1;
    bool posted = false;
    std::thread audio([&] {
        RealtimeThreadScope realtime;
        ParamValue warm(0.1f);
        mController->SetParamValue(BaseController::kSourceEngine, mMode, warm);
        AllocationCounter counter;
        for (int i = 0; i < 64; ++i)
        {
            ParamValue value(0.25f);
            posted = mController->SetParamValue(BaseController::kSourceEngine, mVolume, value);
            ParamValue record("0123456789ab", 12); // inline data
            mController->PostToMessageThread(BaseController::kSourceEngine, kInternalParamBit + 5000, record);
        }
        allocations = counter.Count();
    });
    audio.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(allocations, 0u);
    Flush(*mController);
    EXPECT_FLOAT_EQ(Value(mVolume), 0.25f);
}

TEST_F(ControllerEdits, SlotBroadcastTellsEveryListenerTheCurrentValue)
{
    RecordingListener listener;
    mController->RegisterParamListener(mVolume, &listener);
    mController->RegisterParamListener(mVariations, &listener);
    RunOnMessageThread([&] { mController->BroadcastSlotParams(0, 2); });
    const auto changes = listener.Changes();
    ASSERT_EQ(changes.size(), 2u);
    // Internal parameters first.
    EXPECT_EQ(changes[0].mId, mVariations);
    EXPECT_EQ(changes[1].mId, mVolume);
    EXPECT_EQ(changes[1].mSource, 2);
    // Refresh message 3 broadcasts every slot that holds an instrument.
    RunOnMessageThread([&] { mController->PostControllerMessage(BaseControllerMessageListener::eRefreshSlots, 1, 0.0f); });
    EXPECT_EQ(listener.Changes().size(), 4u);
}

TEST_F(ControllerEdits, EditorAttachAndRemoveShowTheGuiVisibleParameter)
{
    const auto guiVisible = mController->GetReservedInternalParamId(ReservedInternalKey::kGuiVisible, 0u);
    ASSERT_TRUE(guiVisible);
    RunOnMessageThread([&] { mController->editorAttached(nullptr); });
    EXPECT_FLOAT_EQ(Value(*guiVisible), 1.0f);
    RunOnMessageThread([&] { mController->editorRemoved(nullptr); });
    EXPECT_FLOAT_EQ(Value(*guiVisible), 0.0f);

    int view = 0;
    mController->SetPlugView(reinterpret_cast<Steinberg::IPlugView*>(&view));
    mController->editorDestroyed(nullptr); // no view given: cleared anyway
    EXPECT_EQ(mController->GetPlugView(), nullptr);
    mController->editorDestroyed(nullptr);
    EXPECT_EQ(mController->GetPlugView(), nullptr);
}

TEST_F(ControllerEdits, UnitsOfTheMidiChannels)
{
    Steinberg::Vst::UnitID unit = -5;
    EXPECT_EQ(mController->getUnitByBus(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, 15, unit), Steinberg::kResultOk);
    EXPECT_EQ(unit, 16);
    unit = -5;
    EXPECT_EQ(mController->getUnitByBus(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, 16, unit), Steinberg::kResultFalse);
    EXPECT_EQ(mController->getUnitByBus(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 1, 0, unit), Steinberg::kResultFalse);
    EXPECT_EQ(mController->getUnitByBus(Steinberg::Vst::kEvent, Steinberg::Vst::kOutput, 0, 0, unit), Steinberg::kResultFalse);
    EXPECT_EQ(unit, -5);
}

} // namespace
} // namespace Quorvel::test

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

class MacroMapping : public IParamMappingManager
{
public:
    std::uint32_t ResolveEditTarget(std::uint32_t id) const override { return id == mMapped ? mMacro : id; }
    std::uint32_t mMapped = 0;
    std::uint32_t mMacro = 0;
};

class ControllerGestures : public ControllerTest
{
};

TEST_F(ControllerGestures, AGestureOnAMappedParameterIsTheHostGestureOfItsMacro)
{
    auto controller = Make(SmallDescription());
    const std::uint32_t instrument = controller->GetInstrumentId();
    MacroMapping mapping;
    mapping.mMapped = InstrumentParamDescArray::FindParamIdByName(instrument, "Mode").value();
    mapping.mMacro = InstrumentParamDescArray::FindParamIdByName(instrument, "Volume").value();
    controller->SetParamMappingManager(&mapping);
    RunOnMessageThread([&] {
        controller->BeginEdit(13, mapping.mMapped);
        controller->EndEdit(13, mapping.mMapped);
    });
    const std::string macro = std::to_string(mapping.mMacro);
    EXPECT_EQ(mHandler.Calls(), (std::vector<std::string>{"begin " + macro, "end " + macro}));
    controller->SetParamMappingManager(nullptr);
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
