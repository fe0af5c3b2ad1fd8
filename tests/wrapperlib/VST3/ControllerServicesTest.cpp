// The controller's service factories and small hooks, the reserved id groups of the live and
// staging slot groups, and the start-up steps that choose the MIDI controller.
#include "ControllerTestSupport.h"

#include "jucequorvellib/src/Preset/IPresetBrowserController.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "support/ParamNames.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"

#include <functional>
#include <stdexcept>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

const std::string kHardwareParams = "    <param name=\"HardwareUndoLEDControl\" automatable=\"0\"/>\n"
                                    "    <param name=\"HardwareRedoLEDControl\" automatable=\"0\"/>\n";

std::uint32_t LocalId(const BaseController& controller, const std::string& name)
{
    return InstrumentParamDescArray::FindParamIdByName(controller.GetInstrumentId(), name).value();
}

// ---- Name to id --------------------------------------------------------------------------------

struct NameCase
{
    std::string mLabel;
    std::uint32_t mSlot;
    std::string mName;
    bool mKnown;
};

class ControllerNameToId : public ControllerTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(ControllerNameToId, GivesTheSlotsIdOrNone)
{
    auto controller = Make(SmallDescription());
    // Slot 2 takes the same instrument as slot 0; slot 1 stays empty.
    RunOnMessageThread([&] {
        SlotData slot2 = controller->GetSlotContext(2);
        controller->AddParams(slot2, controller->GetReservedTables(false), controller->GetInstrumentId());
    });
    const NameCase& c = GetParam();
    const std::uint32_t id = controller->GetFunParamNameToId(c.mSlot)(c.mName);
    if (c.mKnown)
        EXPECT_EQ(id, LocalId(*controller, c.mName) + c.mSlot * 1000000u);
    else
        EXPECT_EQ(id, kNone);
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControllerNameToId,
    ::testing::Values(NameCase{"HostParamOfSlot0", 0, "Mode", true}, NameCase{"HostParamOfSlot2", 2, "Mode", true},
                      NameCase{"InternalParamOfSlot2", 2, "Variations", true},
                      NameCase{"UnknownName", 0, "Nothing Here", false},
                      NameCase{"EmptySlot", 1, "Mode", false}, NameCase{"SlotOutOfRange", 7, "Mode", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.mLabel; });

// A preset manager whose loader thread runs a staged load (mode 1).
class StagingLoader : public IControllerPresetManager
{
public:
    bool IsPresetLoading() const override { return false; }
    std::int32_t GetLoaderModeOfCallingThread() const override { return tIsLoader ? 1 : 0; }
    void ParamChanged(std::uint32_t, std::uint32_t, std::int32_t) override {}
    static thread_local bool tIsLoader;
};
thread_local bool StagingLoader::tIsLoader = false;

// Runs `fn` as the staged load's own thread.
void OnLoaderThread(const std::function<void()>& fn)
{
    std::thread loader([&] {
        StagingLoader::tIsLoader = true;
        fn();
    });
    loader.join();
}

TEST_F(ControllerTest, AStagedLoadsThreadResolvesNamesAndReservedGroupsInTheStagingGroup)
{
    auto controller = Make(SmallDescription());
    StagingLoader loader;
    controller->SetPresetManager(&loader);
    const std::uint32_t helper = LocalId(*controller, "VST3_CtrlAllSoundsOff");
    const auto resolve = controller->GetFunParamNameToId(0);
    // The staging group's slot 0 is empty until the load fills it.
    RunOnMessageThread([&] {
        controller->GetSlotRecord(0, true).mInstrumentId = 0;
        controller->GetReservedTables(true).ClearSlot(0);
    });
    OnLoaderThread([&] {
        EXPECT_EQ(controller->GetSlotGroup(helper), 1);
        EXPECT_EQ(resolve("Mode"), kNone);
        EXPECT_FALSE(controller->IsParamInReservedGroups(helper));
    });
    EXPECT_EQ(controller->GetSlotGroup(helper), 0);
    EXPECT_EQ(resolve("Mode"), LocalId(*controller, "Mode"));
    EXPECT_TRUE(controller->IsParamInReservedGroups(helper));

    // After the swap the live group holds what the staging group had, and the other way round.
    RunOnMessageThread([&] { controller->SwapReservedParamTables(0, true); });
    EXPECT_FALSE(controller->IsParamInReservedGroups(helper));
    OnLoaderThread([&] { EXPECT_TRUE(controller->IsParamInReservedGroups(helper)); });
    RunOnMessageThread([&] { controller->SwapReservedParamTables(0, true); });
    EXPECT_TRUE(controller->IsParamInReservedGroups(helper));
    controller->SetPresetManager(nullptr);
    Finish(controller);
}

// ---- Product kind --------------------------------------------------------------------------------

TEST(ControllerProductKind, OnlyAnInstrumentOfKindNineAnswersTrue)
{
    unsigned effect = JuceQuorvelLib::kInstrumentCount;
    for (unsigned id = 0; id < JuceQuorvelLib::kInstrumentCount && effect == JuceQuorvelLib::kInstrumentCount; ++id)
        if (const auto* info = JuceQuorvelLib::FindInstrumentInfo(id); info != nullptr && info->category == 9)
            effect = id;
    ASSERT_LT(effect, JuceQuorvelLib::kInstrumentCount);
    const struct
    {
        std::uint32_t mId;
        bool mKindNine;
    } cases[] = {{JuceQuorvelLib::kHarloweInstrumentId, false}, {effect, true}, {5999, false}};
    for (const auto& c : cases)
    {
        auto controller = Steinberg::owned(new BaseController(c.mId));
        EXPECT_EQ(controller->IsProductKindNine(), c.mKindNine) << "instrument " << c.mId;
    }
}

// ---- Browser filters -----------------------------------------------------------------------------

class CountingBrowser : public JuceQuorvelLib::IPresetBrowserController
{
public:
    explicit CountingBrowser(std::vector<bool>& refreshes) : mRefreshes(refreshes) {}
    int CountPresetsNamed(const JuceQuorvelLib::PresetDataId&, bool) const override { return 0; }
    std::string GetPresetPathFromName(const std::string&) const override { return {}; }
    bool PackExists(const std::string&) const override { return false; }
    std::string GetPresetPath(const JuceQuorvelLib::PresetDataId&) const override { return {}; }
    void UpdateSmartFilledControllers(bool refresh) override { mRefreshes.push_back(refresh); }
    void OnPresetSaved(const JuceQuorvelLib::PresetData&, const std::string&) override {}
    void RefreshPresetList(bool) override {}

private:
    std::vector<bool>& mRefreshes;
};

TEST_F(ControllerTest, RefreshingTheBrowserFiltersNeedsABrowserAndRebuildsItsFilters)
{
    auto controller = Make(SmallDescription());
    try
    {
        controller->RefreshBrowserFilters();
        ADD_FAILURE() << "no browser controller, no refresh";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    std::vector<bool> refreshes;
    controller->GetPlugInPresetManager()->SetPresetBrowserController(std::make_unique<CountingBrowser>(refreshes));
    controller->RefreshBrowserFilters();
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    Finish(controller);
}

// ---- Controller-keyboard manager -----------------------------------------------------------------

TEST_F(ControllerTest, ANewKeyboardManagerReplacesTheOldOneAsTheUndoHistorysListener)
{
    auto controller = Make(SmallDescription(kHardwareParams));
    const auto undoLed = controller->GetReservedParamId(ReservedKey::kHardwareUndoLed, 0u).value();
    const auto redoLed = controller->GetReservedParamId(ReservedKey::kHardwareRedoLed, 0u).value();
    const OutputHWManager* first = controller->GetOutputHWManager();
    ASSERT_NE(first, nullptr);
    RunOnMessageThread([&] { controller->CreateOutputHWManager(); });
    EXPECT_NE(controller->GetOutputHWManager(), first);

    RunOnMessageThread([&] {
        UndoSystem& history = controller->GetUndoSystem();
        history.AddLambdaChange([] { return true; }, [] { return true; }, "step");
        EXPECT_FLOAT_EQ(controller->GetParamFloatValue(undoLed), 1.0f);
        EXPECT_FLOAT_EQ(controller->GetParamFloatValue(redoLed), 0.0f);
        history.Undo();
        EXPECT_FLOAT_EQ(controller->GetParamFloatValue(undoLed), 0.0f);
        EXPECT_FLOAT_EQ(controller->GetParamFloatValue(redoLed), 1.0f);
    });
    Finish(controller);
}

TEST_F(ControllerTest, TheKeyboardDisplayTakesTextCutToItsSizeAndSoftConnectIsOnAfterStart)
{
    auto controller = Make(SmallDescription());
    const auto softConnect = controller->GetReservedInternalParamId(ReservedInternalKey::kHardwareSendSoftConnect, 0u);
    ASSERT_TRUE(softConnect);
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(*softConnect), 1.0f);

    const auto display = controller->GetReservedInternalParamId(ReservedInternalKey::kHardwareDisplay, 0u).value();
    const std::string longText(5000, 'x');
    RunOnMessageThread([&] { controller->GetOutputHWManager()->ShowHardwareMessage(longText); });
    const ParamValue* value = controller->GetParamRawValue(display);
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetSize(), controller->GetParamDescriptor(display).mDefaultValue.GetSize());
    const std::string shown(reinterpret_cast<const char*>(value->GetData()));
    EXPECT_EQ(shown, longText.substr(0, value->GetSize() - 1));
    Finish(controller);
}

// ---- Reserved id groups --------------------------------------------------------------------------

ReservedParamTables NumberedTables(std::int32_t start)
{
    ReservedParamTables tables;
    for (std::uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        tables.mReservedParamIds[slot].fill(start + static_cast<std::int32_t>(slot));
        tables.mReservedVstParamIds[slot].fill(start + 10 + static_cast<std::int32_t>(slot));
        tables.mReservedInternalParamIds[slot].fill(start + 20 + static_cast<std::int32_t>(slot));
        tables.mMidiHelperParamIds[slot][3][5] = static_cast<std::uint32_t>(start + 30) + slot * 1000000u;
    }
    return tables;
}

bool SameSlot(const ReservedParamTables& a, const ReservedParamTables& b, std::uint32_t slot)
{
    return a.mReservedParamIds[slot] == b.mReservedParamIds[slot] &&
           a.mReservedVstParamIds[slot] == b.mReservedVstParamIds[slot] &&
           a.mReservedInternalParamIds[slot] == b.mReservedInternalParamIds[slot] &&
           a.mMidiHelperParamIds[slot] == b.mMidiHelperParamIds[slot];
}

TEST(ReservedParamRows, ASwapExchangesOneSlotWholeAndASecondSwapRestoresIt)
{
    const ReservedParamTables liveBefore = NumberedTables(100);
    const ReservedParamTables stagingBefore = NumberedTables(500);
    ReservedParamTables live = liveBefore;
    ReservedParamTables staging = stagingBefore;

    SwapReservedParamRows(live, staging, 1, false);
    for (std::uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        EXPECT_TRUE(SameSlot(live, liveBefore, slot) && SameSlot(staging, stagingBefore, slot));

    SwapReservedParamRows(live, staging, 1, true);
    EXPECT_TRUE(SameSlot(live, stagingBefore, 1));
    EXPECT_TRUE(SameSlot(staging, liveBefore, 1));
    for (const std::uint32_t other : {0u, 2u})
        EXPECT_TRUE(SameSlot(live, liveBefore, other) && SameSlot(staging, stagingBefore, other));

    SwapReservedParamRows(live, staging, 1, true);
    SwapReservedParamRows(live, staging, kControllerSlotCount, true);
    for (std::uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        EXPECT_TRUE(SameSlot(live, liveBefore, slot) && SameSlot(staging, stagingBefore, slot));
}

struct GroupCase
{
    std::string mLabel;
    std::string mName; // empty: the id below
    std::uint32_t mId;
    bool mInGroups;
};

class ControllerReservedGroups : public ControllerTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(ControllerReservedGroups, HoldOnlyTheMidiHelpersInUse)
{
    auto controller = Make(SmallDescription());
    const GroupCase& c = GetParam();
    const std::uint32_t id = c.mName.empty() ? c.mId : LocalId(*controller, c.mName);
    EXPECT_EQ(controller->IsParamInReservedGroups(id), c.mInGroups);
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, ControllerReservedGroups,
    ::testing::Values(GroupCase{"AllSoundsOffHelper", "VST3_CtrlAllSoundsOff", 0, true},
                      GroupCase{"AllNotesOffHelper", "VST3_CtrlAllNotesOff", 0, true},
                      GroupCase{"PlainParameter", "Volume", 0, false},
                      GroupCase{"IdOfAnEmptySlot", "", 1000000u, false},
                      GroupCase{"SlotBeyondTheRows", "", 5000001u, false},
                      GroupCase{"NoParameter", "", kNone, false}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.mLabel; });

// ---- The MIDI controller chosen at start ---------------------------------------------------------

const char* kControllersFile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<rootnode>\n"
                               "  <midiconfig name=\"Generic MIDI Controller\">\n"
                               "    <assignment controller=\"21\" param=\"Volume\" channel=\"0\" editable=\"1\"/>\n"
                               "  </midiconfig>\n"
                               "  <midiconfig name=\"Generic 9 Knobs\">\n"
                               "    <assignment controller=\"22\" param=\"Volume\" channel=\"0\" editable=\"1\"/>\n"
                               "  </midiconfig>\n"
                               "  <midiconfig name=\"Tonnard 49\" readonly=\"1\">\n"
                               "    <assignment controller=\"23\" param=\"Mode\" channel=\"0\"/>\n"
                               "  </midiconfig>\n"
                               "  <midiconfig name=\"Pellix 3 49\" readonly=\"1\">\n"
                               "    <assignment controller=\"24\" param=\"Unknown Name\" channel=\"0\"/>\n"
                               "  </midiconfig>\n"
                               "</rootnode>\n";

struct MidiControllerCase
{
    std::string mLabel;
    std::vector<std::string> mDevices;
    std::string mStoredPreference;
    float mExpected; // position in the four items, or the parameter's default
};

class ControllerMidiControllerChoice : public ControllerTest, public ::testing::WithParamInterface<MidiControllerCase>
{
protected:
    Steinberg::IPtr<BaseController> Start(const MidiControllerCase& c)
    {
        ProcessorDescriptors::Instance()->Clear();
        mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
        mFolder.WriteText("resources/Harlowe_gui.xml", "<gui/>");
        mFolder.WriteText("resources/controllers/controllers.prefmidi.xml", kControllersFile);
        const std::string resources = (mFolder.Path() / "resources").string();
        Resources::Instance()->SetResourcesFolder(resources);
        if (!c.mStoredPreference.empty())
        {
            Preferences stored;
            stored.SetFilePath(resources);
            stored.mGuiStrings["MidiController"] = c.mStoredPreference;
            EXPECT_TRUE(stored.Save());
        }
        auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
        controller->LoadDescriptionXml("Harlowe.so");
        controller->SetAccessibilityStatePath((mFolder.Path() / "AccessibilityState.txt").string());
        controller->SetMidiDeviceLister([devices = c.mDevices] { return devices; });
        EXPECT_EQ(controller->initialize(&mHostApp), Steinberg::kResultOk);
        return controller;
    }
    FakeHostApplication mHostApp;
};

TEST_P(ControllerMidiControllerChoice, FollowsTheDevicesAndTheStoredPreference)
{
    const MidiControllerCase& c = GetParam();
    auto controller = Start(c);
    const auto id = controller->GetReservedInternalParamId(ReservedInternalKey::kMidiController, 0u).value();
    const BaseParameter* parameter = controller->FindParameter(id);
    ASSERT_NE(parameter, nullptr);
    ASSERT_NE(parameter->GetItems(), nullptr);
    EXPECT_EQ(parameter->GetItems()->mItems,
              (std::vector<std::string>{"Generic MIDI Controller", "Generic 9 Knobs", "Tonnard 49", "Pellix 3 49"}));
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(id), c.mExpected);
    EXPECT_EQ(controller->GetOutputMidiManager()->GetConnectedDevices(), c.mDevices);
    // The output manager knows every described controller; names the instrument lacks drive nothing.
    const auto* tonnard = controller->GetOutputMidiManager()->FindController("Tonnard 49");
    ASSERT_NE(tonnard, nullptr);
    EXPECT_EQ(tonnard->mParamIds, std::vector<std::uint32_t>{LocalId(*controller, "Mode")});
    EXPECT_TRUE(controller->GetOutputMidiManager()->FindController("Pellix 3 49")->mParamIds.empty());
    controller->terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ControllerMidiControllerChoice,
    ::testing::Values(MidiControllerCase{"NoDeviceNoPreference", {}, "", 0.0f},
                      MidiControllerCase{"NoDeviceGenericPreference", {}, "Generic 9 Knobs", 1.0f / 3.0f},
                      MidiControllerCase{"NoDeviceKeyboardPreferenceIsNotGeneric", {}, "Tonnard 49", 0.0f},
                      MidiControllerCase{"OneDevice", {"Tonnard 49"}, "Generic 9 Knobs", 2.0f / 3.0f},
                      MidiControllerCase{"TwoDevicesNoPreference", {"Pellix 3 49", "Tonnard 49"}, "", 1.0f},
                      MidiControllerCase{"AnUnlistedDeviceSetsNothing", {"Some Keys"}, "", 0.5f}),
    [](const ::testing::TestParamInfo<MidiControllerCase>& info) { return info.param.mLabel; });

TEST(OutputMidiManager, AnUnreadableControllersFileNamesNoController)
{
    TempFolder folder("harlowe_midi_out_");
    folder.WriteText("broken.xml", "<rootnode><midiconfig name=");
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames((folder.Path() / "broken.xml").string(), true).empty());
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames((folder.Path() / "missing.xml").string(), false).empty());
    OutputMidiManager manager(nullptr, 1, [] { return std::vector<std::string>{}; });
    EXPECT_FALSE(manager.ReadControllerDescriptions((folder.Path() / "broken.xml").string(), {}));
    EXPECT_TRUE(manager.GetControllers().empty());
    EXPECT_EQ(manager.GetMode(), 1);
}

// The descriptions come from the MIDI assignment manager's reader: an assignment by parameter id
// drives its parameter, one the manager refuses (no controller, a channel out of range, a name
// the instrument lacks) drives nothing, and a parameter assigned twice is listed once.
TEST(OutputMidiManager, ControllersDriveWhatTheAssignmentManagerReads)
{
    TempFolder folder("harlowe_midi_out_");
    folder.WriteText("controllers.xml",
                     "<rootnode>\n"
                     "  <midiconfig name=\"Keys\">\n"
                     "    <assignment controller=\"21\" param=\"Volume\" channel=\"0\"/>\n"
                     "    <assignment controller=\"22\" paramid=\"7\" channel=\"0\"/>\n"
                     "    <assignment controller=\"23\" param=\"Volume\" channel=\"1\" non-exclusive-param-assignment=\"1\"/>\n"
                     "  </midiconfig>\n"
                     "  <midiconfig name=\"Broken\">\n"
                     "    <assignment controller=\"21\" param=\"Volume\" channel=\"16\"/>\n"
                     "    <assignment param=\"Mode\" channel=\"0\"/>\n"
                     "    <assignment controller=\"24\" param=\"Unknown\" channel=\"0\"/>\n"
                     "  </midiconfig>\n"
                     "  <midiconfig name=\"\"><assignment controller=\"25\" param=\"Mode\" channel=\"0\"/></midiconfig>\n"
                     "</rootnode>\n");
    const std::string path = (folder.Path() / "controllers.xml").string();
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(path, true), (std::vector<std::string>{"Keys", "Broken"}));

    OutputMidiManager manager(nullptr, 1, [] { return std::vector<std::string>{}; });
    const JuceQuorvelLib::ParamNameResolver resolver = [](const std::string& name) {
        return name == "Volume" ? 3u : (name == "Mode" ? 5u : kNone);
    };
    ASSERT_TRUE(manager.ReadControllerDescriptions(path, resolver));
    ASSERT_EQ(manager.GetControllers().size(), 2u);
    EXPECT_EQ(manager.FindController("Keys")->mParamIds, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_TRUE(manager.FindController("Broken")->mParamIds.empty());
}

} // namespace
} // namespace Quorvel::test
