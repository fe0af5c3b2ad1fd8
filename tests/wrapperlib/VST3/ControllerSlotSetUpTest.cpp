// A slot made ready after initialize: preferences applied and written back, the mirrored MPE and
// MIDI channel settings, the slot-active family and the accessibility file.
#include "ControllerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

const std::string kSlotSetUpParams =
    "    <param name=\"MPE_Enabled\" default_item=\"0\" savedinpreffile=\"1\"><item text=\"Off\"/><item text=\"On\"/></param>\n"
    "    <param name=\"MPE_GlobalChannel\" defaultvalnorm=\"0\"/>\n"
    "    <param name=\"MPE_NoteChannelsNb\" defaultvalnorm=\"1\" savedinpreffile=\"1\"/>\n"
    "    <param name=\"MPE_SlideCC\" defaultvalnorm=\"0.6\"/>\n"
    "    <param name=\"Brightness\" defaultvalnorm=\"0.25\" savedinpreffile=\"1\" optimizesave=\"1\"/>\n"
    "    <param name=\"SlotActive1\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n"
    "    <param name=\"SlotActive2\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n"
    "    <param name=\"SlotActive3\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n";

class ControllerSlotSetUp : public ControllerTest
{
protected:
    void TearDown() override
    {
        if (mController)
            Finish(mController);
    }
    void Start(TempFolder* folder = nullptr)
    {
        mController = Make(SmallDescription("", kSlotSetUpParams), "Fake Host", folder);
    }
    std::uint32_t Id(const std::string& name) const
    {
        return InstrumentParamDescArray::FindParamIdByName(mController->GetInstrumentId(), name).value();
    }
    void Set(const std::string& name, float value)
    {
        RunOnMessageThread([&] { mController->SetParamValue(BaseController::kSourceController, Id(name), ParamValue(value)); });
    }
    float Get(const std::string& name) { return mController->GetParamFloatValue(Id(name)); }
    static std::filesystem::path PreferenceFile(const TempFolder& folder) { return folder.Path() / "tmp/plugin.pref.xml"; }

    Steinberg::IPtr<BaseController> mController;
};

TEST_F(ControllerSlotSetUp, APreferenceChangedInOneInstanceOpensTheNext)
{
    Start();
    EXPECT_FALSE(mController->GetMirrors().mMpeEnabled);
    Set("MPE_Enabled", 1.0f);
    // The file keeps six decimals: a value it holds exactly.
    Set("MPE_NoteChannelsNb", 0.2f);
    EXPECT_TRUE(mController->GetMirrors().mMpeEnabled);
    EXPECT_EQ(mController->GetMirrors().mMpeNoteChannelCount, 4);
    // Written as the user changes it, not only when the instance goes.
    ASSERT_TRUE(std::filesystem::exists(PreferenceFile(mFolder)));
    Finish(mController);

    TempFolder second{"harlowe_controller_"};
    std::filesystem::create_directories(second.Path() / "tmp");
    std::filesystem::copy_file(PreferenceFile(mFolder), PreferenceFile(second));
    Start(&second);
    EXPECT_FLOAT_EQ(Get("MPE_Enabled"), 1.0f);
    EXPECT_FLOAT_EQ(Get("MPE_NoteChannelsNb"), 0.2f);
    EXPECT_TRUE(mController->GetMirrors().mMpeEnabled);
    EXPECT_EQ(mController->GetMirrors().mMpeNoteChannelCount, 4);
    // A parameter without the preference mark is not taken from the file.
    EXPECT_FLOAT_EQ(Get("Volume"), 0.5f);
}

TEST_F(ControllerSlotSetUp, TerminateSavesWhatNoChangeHasSavedYet)
{
    Start();
    // A value that reached the parameter without a user change (as a lock restores it) is not
    // written at once; terminate writes every preference.
    RunOnMessageThread([&] {
        mController->SetParamValue(BaseController::kSourceLockRestore, Id("Brightness"), ParamValue(0.625f));
    });
    const auto read = [&] {
        std::ifstream in(PreferenceFile(mFolder));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read().find("0.625000"), std::string::npos);
    Finish(mController);
    EXPECT_NE(read().find("0.625000"), std::string::npos);
}

TEST_F(ControllerSlotSetUp, AFullSaveLeavesOutDefaultsMarkedOptimizedAnExplicitSaveWritesThem)
{
    Start();
    const auto names = [&] {
        std::vector<std::string> result;
        for (const auto& [name, value] : mController->GetSlotRecord(0, false).mPreferences.mParamValues)
            result.push_back(name);
        return result;
    };
    RunOnMessageThread([&] { mController->SaveSlotPreferences(0); });
    auto saved = names();
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "Brightness"), 0);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "MPE_Enabled"), 1);
    RunOnMessageThread([&] { mController->SaveSlotPreferences(0, Id("Brightness")); });
    saved = names();
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "Brightness"), 1);
}

TEST_F(ControllerSlotSetUp, ThePreferenceFileOfAnotherProductVersionIsReadWhatItsNamesMatch)
{
    mFolder.WriteText("tmp/plugin.pref.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                             "  <param name=\"Gone\" value=\"0.700000\"/>\n"
                                             "  <param name=\"Volume\" value=\"0.900000\"/>\n"
                                             "  <param name=\"MIDI Channel\" value=\"1.000000\"/>\n"
                                             "  <param name=\"Brightness\" value=\"0.750000\"/>\n"
                                             "</rootnode>\n");
    Start();
    EXPECT_FLOAT_EQ(Get("Brightness"), 0.75f);
    // Not a preference parameter: the file does not decide it.
    EXPECT_FLOAT_EQ(Get("Volume"), 0.5f);
    // 17 items ("All" and the 16 channels): the last one.
    EXPECT_EQ(mController->GetMirrors().mMidiChannelSetting, 16);
}

struct MirrorCase
{
    const char* mName;
    const char* mParam;
    float mValue;
    int mExpected;
};

class ControllerMirror : public ControllerSlotSetUp, public ::testing::WithParamInterface<MirrorCase>
{
};

TEST_P(ControllerMirror, FollowsItsParameter)
{
    Start();
    const MirrorCase& c = GetParam();
    Set(c.mParam, c.mValue);
    const ControllerMirrors& m = mController->GetMirrors();
    const std::string param = c.mParam;
    const int actual = param == "MPE_GlobalChannel"    ? m.mMpeGlobalChannel
                       : param == "MPE_SlideCC"        ? m.mMpeSlideController
                       : param == "MPE_NoteChannelsNb" ? m.mMpeNoteChannelCount
                                                       : m.mMidiChannelSetting;
    EXPECT_EQ(actual, c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, ControllerMirror,
    ::testing::Values(MirrorCase{"NoteChannelsAtZeroGiveOne", "MPE_NoteChannelsNb", 0.0f, 1},
                      MirrorCase{"NoteChannelsAtOneGiveFifteen", "MPE_NoteChannelsNb", 1.0f, 15},
                      MirrorCase{"SlideAtOneGives119", "MPE_SlideCC", 1.0f, 119},
                      MirrorCase{"GlobalChannelAtHalfIsTheFirst", "MPE_GlobalChannel", 0.5f, 0},
                      MirrorCase{"GlobalChannelAboveHalfIsTheLast", "MPE_GlobalChannel", 0.51f, 15},
                      MirrorCase{"MidiChannelAtOneIsTheLastItem", "MIDI Channel", 1.0f, 16},
                      MirrorCase{"MidiChannelAtZeroIsAll", "MIDI Channel", 0.0f, 0}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.mName); });

TEST_F(ControllerSlotSetUp, TheSlotActiveFamilyShowsWhichSlotsHoldAnInstrument)
{
    Start();
    EXPECT_FLOAT_EQ(Get("SlotActive1"), 1.0f);
    EXPECT_FLOAT_EQ(Get("SlotActive2"), 0.0f);
    EXPECT_FLOAT_EQ(Get("SlotActive3"), 0.0f);
    RunOnMessageThread([&] { mController->SetSlotActiveParam(2, 1); });
    EXPECT_FLOAT_EQ(Get("SlotActive2"), 1.0f);
    RunOnMessageThread([&] { mController->SetSlotActiveParam(2, 0); });
    EXPECT_FLOAT_EQ(Get("SlotActive2"), 0.0f);
}

struct AccessibilityCase
{
    const char* mName;
    const char* mFile; // nullptr: no file
    bool mExpected;
};

class ControllerAccessibility : public ControllerSlotSetUp, public ::testing::WithParamInterface<AccessibilityCase>
{
};

// Without a file the parameter's default (on) decides, and the file is written.
TEST_P(ControllerAccessibility, TheFileDecidesForEveryInstance)
{
    const AccessibilityCase& c = GetParam();
    const std::filesystem::path file = mFolder.Path() / "AccessibilityState.txt";
    if (c.mFile != nullptr)
        mFolder.WriteText("AccessibilityState.txt", c.mFile);
    Start();
    EXPECT_EQ(AccessibilityState::IsEnabled(), c.mExpected);
    EXPECT_FLOAT_EQ(Get("EnableAccessibility"), c.mExpected ? 1.0f : 0.0f);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.mFile == nullptr)
        EXPECT_EQ(text, c.mExpected ? "1" : "0");
    else
        EXPECT_EQ(text, c.mFile) << "a file that was read is never rewritten at start";
}

INSTANTIATE_TEST_SUITE_P(Controller, ControllerAccessibility,
                         ::testing::Values(AccessibilityCase{"One", "1", true},
                                           AccessibilityCase{"OneThenMore", "1\nextra", true},
                                           AccessibilityCase{"Zero", "0", false},
                                           AccessibilityCase{"Eleven", "11", false},
                                           AccessibilityCase{"Empty", "", false},
                                           AccessibilityCase{"NoFile", nullptr, true}),
                         [](const ::testing::TestParamInfo<AccessibilityCase>& info) {
                             return std::string(info.param.mName);
                         });

TEST_F(ControllerSlotSetUp, TheUserSwitchingAccessibilityReplacesTheFileWhole)
{
    mFolder.WriteText("AccessibilityState.txt", "1");
    Start();
    Set("EnableAccessibility", 0.0f);
    EXPECT_FALSE(AccessibilityState::IsEnabled());
    std::ifstream in(mFolder.Path() / "AccessibilityState.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0");
    // No temporary is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        files += entry.path().filename().string().rfind("AccessibilityState", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ControllerSlotSetUp, AnUnwritableAccessibilityFileStillChangesTheRunningState)
{
    Start();
    // A folder that cannot exist: its parent is a file.
    mFolder.WriteText("plain-file", "x");
    mController->SetAccessibilityStatePath((mFolder.Path() / "plain-file/AccessibilityState.txt").string());
    RunOnMessageThread([&] { mController->StoreAccessibilityEnabled(false); });
    EXPECT_FALSE(AccessibilityState::IsEnabled());
    RunOnMessageThread([&] { mController->StoreAccessibilityEnabled(true); });
    EXPECT_TRUE(AccessibilityState::IsEnabled());
}

} // namespace
} // namespace Quorvel::test
