// Selecting configurations, user copies of factory configurations, import, export and the
// configuration text of the plug-in state.
#include "MidiTestSupport.h"

#include "basictools/CException.h"

#include <set>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

Config Make(const std::string& name, bool factory, int paramOnCC1 = 1)
{
    Config config;
    config.SetName(name);
    config.mFactory = factory;
    MidiConfigManager::AssignCC(config, 1, 0, paramOnCC1, false, false);
    return config;
}

class MidiConfigExchangeTest : public testing::Test
{
protected:
    void Add(const Config& config) { mManager.AddMidiConfig(config.GetKey(), config, false); }

    MidiFolders mFolders;
    TestMidiManager mManager{mFolders.Locations()};
};

TEST_F(MidiConfigExchangeTest, SelectingAMissingKeyCopiesTheFirstConfigurationButKeepsTheName)
{
    mManager.SetCurrentMidiConfigName({"Ghost", false});
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Ghost");
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(false).mCCs.empty());

    Add(Make("First", true, 7));
    Add(Make("Second", false, 8));
    mManager.SetCurrentMidiConfigName({"Second", true});
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Second");
    EXPECT_STREQ(mManager.GetCurrentMidiConfig(false).mName, "First");
    EXPECT_EQ(mManager.FindAssignment(1, 0, false).mParamId, 7);
}

struct UserCopyCase
{
    const char* name;
    int existingUserCopies; // "Generic", then "Generic_1", "Generic_2", ...
    const char* expected;
};

class UserCopyName : public testing::TestWithParam<UserCopyCase>
{
};

TEST_P(UserCopyName, AChangedFactoryConfigurationBecomesTheFirstFreeUserName)
{
    const auto& c = GetParam();
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    manager.AddMidiConfig({"Generic", true}, Make("Generic", true), false);
    for (int i = 0; i < c.existingUserCopies; ++i) {
        const std::string name = i == 0 ? "Generic" : "Generic_" + std::to_string(i);
        manager.AddMidiConfig({name, false}, Make(name, false), false);
    }
    manager.SetCurrentMidiConfigName({"Generic", true});

    manager.SetMIDICCAssigned(5, 2, 0, false, true);

    EXPECT_EQ(manager.GetCurrentMidiConfigName(), c.expected);
    EXPECT_STREQ(manager.GetCurrentMidiConfig(false).mName, c.expected);
    EXPECT_FALSE(manager.GetCurrentMidiConfig(false).mFactory);
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).mModified);
    EXPECT_EQ(manager.GetMidiConfig({"Generic", true}).mCCs.size(), 1u) << "the factory entry never changes";

    // A second change keeps the name.
    manager.SetMIDICCAssigned(6, 3, 0, false, true);
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserCopyName,
                         testing::Values(UserCopyCase{"Free", 0, "Generic"}, UserCopyCase{"OneTaken", 1, "Generic_1"},
                                         UserCopyCase{"TwoTaken", 2, "Generic_2"},
                                         UserCopyCase{"AllTakenGivesTheLast", 100, "Generic_99"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiConfigExchangeTest, StoringAppendsTheNewUserCopyOnceThenOverwritesIt)
{
    Add(Make("Generic", true));
    mManager.SetCurrentMidiConfigName({"Generic", true});
    mManager.StoreMidiConfigInList(false); // not modified: nothing happens
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 1);

    MidiLogCapture log;
    mManager.SetMIDICCAssigned(5, 2, 0, false, true);
    mManager.StoreMidiConfigInList(false);
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 2);
    EXPECT_EQ(log.Matching("Cannot find current midi config in list. A new one will be created.").size(), 1u);
    EXPECT_FALSE(mManager.GetCurrentMidiConfig(false).mModified);

    mManager.SetMIDICCAssigned(6, 3, 0, false, true);
    mManager.StoreMidiConfigInList(false);
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 2);
    EXPECT_EQ(log.Matching("Cannot find current midi config").size(), 1u);
    EXPECT_EQ(mManager.GetMidiConfig({"Generic", false}).mCCs.size(), 3u);
}

TEST_F(MidiConfigExchangeTest, AddingAndSavingSelectsTheConfigurationAndWritesTheFile)
{
    const std::string path = mManager.GetUserMidiConfigsPath();
    MidiLogCapture log;
    EXPECT_FALSE(mManager.AddMidiConfigToFile(Make("Live", false, 4), false));
    EXPECT_TRUE(log.Problems().empty()) << "the first save finds no file to merge: " << log.All();
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Live");
    EXPECT_NE(ReadText(path).find(R"(<midiconfig name="Live" factory="0">)"), std::string::npos);
    EXPECT_TRUE(mManager.AddMidiConfigToFile(Make("Live", false, 5), false)) << "it was there before";
    EXPECT_EQ(mManager.FindAssignment(1, 0, false).mParamId, 5);
}

TEST_F(MidiConfigExchangeTest, ExportThenImportGivesBackTheControllersAsAUserConfiguration)
{
    Config config = Make("Stage", true, 3);
    MidiConfigManager::SetCCRange(config, 1, 0, 0.25f, 0.5f);
    config.FindCC(1, 0)->mIsRelative = 1;
    config.FindCC(1, 0)->mTakeover = kTakeoverScale;
    config.FindCC(1, 0)->mEditable = true;
    MidiConfigManager::AssignCC(config, 20, 9, 4, false, false);
    config.mRPNs[Config::RPNKey(5, 0)] = MidiRPNAssignment{.mParamId = 6};
    Add(config);
    mManager.SetCurrentMidiConfigName(config.GetKey());

    const std::string path = (mFolders.Root() / "stage.xml").string();
    ASSERT_TRUE(mManager.ExportCurrentMIDIConfigOnFile(path, "My Stage"));
    const std::string text = ReadText(path);
    EXPECT_NE(text.find(R"(<midiconfig name="My Stage" factory="0">)"), std::string::npos) << text;
    EXPECT_NE(text.find("<rootnode>"), std::string::npos) << "no version on an export: " << text;

    std::string name = "untouched";
    ASSERT_TRUE(mManager.ImportMIDIConfigFromFile(path, name));
    EXPECT_EQ(name, "My Stage");
    const Config& imported = mManager.GetMidiConfig({"My Stage", false});
    const MidiCCAssignment& cc = *imported.FindCC(1, 0);
    EXPECT_EQ(cc.mParamId, 3);
    EXPECT_EQ(cc.mMin, 32);
    EXPECT_EQ(cc.mMax, 64);
    EXPECT_EQ(cc.mIsRelative, 1);
    EXPECT_EQ(cc.mTakeover, kTakeoverNone);
    EXPECT_FALSE(cc.mEditable);
    EXPECT_EQ(imported.FindCC(20, 9)->mParamId, 4);
    EXPECT_TRUE(imported.mRPNs.empty());
    EXPECT_FALSE(imported.mFactory);
    EXPECT_FALSE(imported.mReadOnly);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Stage") << "import neither selects nor saves";
}

struct ImportCase
{
    const char* name;
    std::vector<Config> existing;
    std::string file;
    std::string expectedName;     // the name argument afterwards
    std::vector<MidiConfigKey> added; // keys that must exist afterwards
};

class ImportNames : public testing::TestWithParam<ImportCase>
{
};

TEST_P(ImportNames, NeverReplacesAConfiguration)
{
    const auto& c = GetParam();
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    for (const auto& config : c.existing)
        manager.AddMidiConfig(config.GetKey(), config, false);
    const std::string path = folders.Write("import.xml", ConfigFile(c.file));

    std::string name = "untouched";
    EXPECT_TRUE(manager.ImportMIDIConfigFromFile(path, name));
    EXPECT_EQ(name, c.expectedName);
    EXPECT_EQ(manager.GetNbMidiConfigs(), static_cast<int>(c.existing.size() + c.added.size()));
    for (const auto& key : c.added)
        EXPECT_TRUE(manager.MidiConfigExists(key)) << key.mName;
    for (const auto& config : c.existing)
        EXPECT_EQ(manager.GetMidiConfig(config.GetKey()).mCCs, config.mCCs) << "an existing one is unchanged";
}

const std::string kLong(120, 'L');

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportNames,
    testing::Values(
        ImportCase{"NewName", {}, R"(<midiconfig name="A" factory="0"/>)", "A", {{"A", false}}},
        ImportCase{"TakenNameGetsASuffix", {Make("A", false, 9)}, R"(<midiconfig name="A" factory="0"/>)", "A_1",
                   {{"A_1", false}}},
        ImportCase{"SuffixesRepeat", {Make("A", false, 9), Make("A_1", false, 8)}, R"(<midiconfig name="A"/>)", "A_1_1",
                   {{"A_1_1", false}}},
        ImportCase{"FactoryMarkedClashesWithTheFactoryOne", {Make("Generic", true, 9)},
                   R"(<midiconfig name="Generic" factory="1"/>)", "Generic_1", {{"Generic_1", false}}},
        ImportCase{"FactoryMarkedNeverReplacesAUserOne", {Make("Mine", false, 9)}, R"(<midiconfig name="Mine" factory="1"/>)",
                   "Mine_1", {{"Mine_1", false}}},
        ImportCase{"LongNamesStayUnique", {Make(kLong, false, 9)}, R"(<midiconfig name=")" + kLong + R"("/>)",
                   kLong + "_1", {{kLong + "_1", false}}},
        ImportCase{"TwoConfigurationsEmptyTheName", {}, R"(<midiconfig name="A"/><midiconfig name="B"/>)", "",
                   {{"A", false}, {"B", false}}},
        ImportCase{"NoConfigurationKeepsTheName", {}, R"(<other/>)", "untouched", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportLongNames, AFullLengthNameIsCutToMakeRoomForItsSuffix)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    const std::string full(127, 'F');
    for (int i = 0; i < 3; ++i) {
        const std::string path = folders.Write("import.xml", ConfigFile(R"(<midiconfig name=")" + full + R"("/>)"));
        std::string name;
        ASSERT_TRUE(manager.ImportMIDIConfigFromFile(path, name));
        EXPECT_LE(name.size(), 127u);
    }
    EXPECT_EQ(manager.GetNbMidiConfigs(), 3);
    const auto names = manager.GetMidiConfigNames(false);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
}

TEST_F(MidiConfigExchangeTest, ImportFailuresChangeNothing)
{
    MidiLogCapture log;
    std::string name = "kept";
    EXPECT_FALSE(mManager.ImportMIDIConfigFromFile((mFolders.Root() / "none.xml").string(), name));
    EXPECT_TRUE(log.Contains(" Error on opening XML file : filename_plug_prefmidi = "));
    const std::string broken = mFolders.Write("broken.xml", R"(<rootnode><midiconfig name="A"><assignment controller="1" channel="0" onlyifchanged="maybe"/></midiconfig></rootnode>)");
    EXPECT_FALSE(mManager.ImportMIDIConfigFromFile(broken, name));
    EXPECT_TRUE(log.Contains("[XML] Error on parse midi config file " + broken + " : "));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 0);
}

// ---- State text ------------------------------------------------------------------------------

TEST_F(MidiConfigExchangeTest, TheStateTextOfAStoredConfigurationSelectsItByName)
{
    Add(Make("Generic", true, 1));
    Add(Make("Other", false, 2));
    mManager.SetCurrentMidiConfigName({"Generic", true});
    const std::string text = mManager.WriteMidiConfigFile();
    EXPECT_NE(text.find(R"(<midiconfig name="Generic" factory="1">)"), std::string::npos) << text;

    mManager.SetCurrentMidiConfigName({"Other", false});
    RecordingListener listener;
    mManager.AddListener(&listener);
    EXPECT_TRUE(mManager.ReadMidiConfigFile(text));
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Generic");
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(false).mFactory);
    EXPECT_FALSE(mManager.GetCurrentMidiConfig(false).mModified);
    EXPECT_EQ(listener.mEvents, std::vector<std::string>{"config"});
    mManager.RemoveListener(&listener);
}

TEST_F(MidiConfigExchangeTest, AChangedStateTextIsInstalledAsAModifiedUserCopyWithoutTouchingTheList)
{
    Add(Make("Generic", true, 1));
    mManager.SetCurrentMidiConfigName({"Generic", true});
    Config changed = Make("Generic", true, 1);
    MidiConfigManager::SetCCRange(changed, 1, 0, 0.0f, 0.5f);
    // Build the text of the changed configuration through a second manager.
    TestMidiManager writer(mFolders.Locations());
    writer.AddMidiConfig(changed.GetKey(), changed, false);
    writer.SetCurrentMidiConfigName(changed.GetKey());
    const std::string text = writer.WriteMidiConfigFile();

    float value = 0.5f;
    mManager.ComputeTakeoverValue(0, 1, 0, kTakeoverHook, value, 0.1f);
    EXPECT_TRUE(mManager.ReadMidiConfigFile(text));

    const Config& current = mManager.GetCurrentMidiConfig(false);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Generic");
    EXPECT_FALSE(current.mFactory);
    EXPECT_TRUE(current.mModified);
    EXPECT_EQ(current.FindCC(1, 0)->mMax, 64);
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 1);
    EXPECT_EQ(mManager.GetMidiConfig({"Generic", true}).FindCC(1, 0)->mMax, 127);
    EXPECT_FLOAT_EQ(mManager.GetTakeoverState(0, 1).mLastControllerValue, 0.1f) << "takeover memory kept";
    EXPECT_FLOAT_EQ(mManager.FindAssignment(1, 0, false).mMax, 64.0f / 127.0f);
}

TEST_F(MidiConfigExchangeTest, StateTextsWithoutAConfigurationOrUnparsable)
{
    EXPECT_FALSE(mManager.ReadMidiConfigFile(""));
    EXPECT_FALSE(mManager.ReadMidiConfigFile(R"(<?xml version="1.0"?><rootnode/>)"));
    EXPECT_FALSE(mManager.ReadMidiConfigFile(R"(<anything><other/></anything>)"));
    EXPECT_THROW(mManager.ReadMidiConfigFile("<rootnode><midiconfig"), CException);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "");
    // The root may carry any name.
    EXPECT_TRUE(mManager.ReadMidiConfigFile(R"(<state><midiconfig name="S"/></state>)"));
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "S");
}

} // namespace
} // namespace Quorvel::test
