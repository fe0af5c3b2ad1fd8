// Loading and saving the configuration files: the four kinds of load, included and shared
// files, the two writer forms and failed writes.
#include "MidiTestSupport.h"

#include "basictools/xml/XmlDocument.h"
#include "basictools/xml/xml_tools.h"

#include <csignal>
#include <sys/resource.h>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

class MidiConfigFilesTest : public testing::Test
{
protected:
    std::string Resource(const std::string& name, const std::string& body)
    {
        return mFolders.Write("resources/" + name, ConfigFile(body));
    }

    std::vector<std::string> Names(const MidiConfigList& list)
    {
        std::vector<std::string> names;
        for (const auto& config : list)
            names.push_back(config.GetName() + (config.mFactory ? " (factory)" : ""));
        return names;
    }

    MidiFolders mFolders;
    TestMidiManager mManager{mFolders.Locations()};
    MidiLogCapture mLog;
};

const char* const kCC = R"(<assignment controller="1" paramid="1" channel="0"/>)";

TEST_F(MidiConfigFilesTest, PathsSitInTheResourcesFolderAndTheTmpFolderBesideIt)
{
    const std::string root = mFolders.Root().string();
    EXPECT_EQ(mManager.GetFactoryMidiConfigsPath(), root + "/resources/plugin.prefmidi.xml");
    EXPECT_EQ(mManager.GetUserMidiConfigsPath(), root + "/tmp/plugin.prefmidi.xml");
    EXPECT_EQ(mManager.GetUserFallbackMidiConfigsPath(), root + "/tmp/controllers.prefmidi.xml");
}

TEST_F(MidiConfigFilesTest, FactoryFileRenamesDefaultAndAddsEmpty)
{
    const std::string path = Resource("plugin.prefmidi.xml", std::string(R"(<midiconfig name="Default" factory="0">)") +
                                                                 kCC + R"(</midiconfig><midiconfig name="Tonnard"/>
                                      <defaultmidiconfig name="Tonnard" factory="1"/>)");
    EXPECT_TRUE(mManager.LoadMIDIConfigs(path, true));
    EXPECT_EQ(Names(mManager.GetMidiConfigs()),
              (std::vector<std::string>{"Generic (factory)", "Tonnard (factory)", "Empty (factory)"}));
    EXPECT_TRUE(mManager.GetMidiConfigs().back().mReadOnly);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "") << "a factory file's default has no effect";
    EXPECT_TRUE(mLog.Problems().empty()) << mLog.All();
}

TEST_F(MidiConfigFilesTest, AnUnexpectedFactoryLayoutStopsTheLoadKeepingWhatCameBefore)
{
    const std::string path =
        Resource("plugin.prefmidi.xml", R"(<midiconfig name="Pellix 3"/><midiconfig name="Lead"/><midiconfig name="Tonnard"/>)");
    EXPECT_FALSE(mManager.LoadMIDIConfigs(path, true));
    EXPECT_EQ(Names(mManager.GetMidiConfigs()), std::vector<std::string>{"Pellix 3 (factory)"});
    EXPECT_TRUE(mLog.Contains("The factory midi config Lead is not recognized as one of the expected layout"));
    EXPECT_TRUE(mLog.Contains("Failed to load factory MIDI Config on file " + path));
}

TEST_F(MidiConfigFilesTest, UserFileKeepsItsFlagsSkipsEmptyAndSelectsItsDefault)
{
    const std::string path = mFolders.Write(
        "tmp/plugin.prefmidi.xml",
        ConfigFile(std::string(R"(<defaultmidiconfig deprecated="1" name="Live" factory="false"/>
                   <defaultmidiconfig name="Other" factory="1"/>
                   <defaultconfigcontrollers midicontrollername="Dravik" config="Live"/>
                   <defaultconfigcontrollers midicontrollername="Nobody" config="Studio"/>
                   <midiconfig name="Empty" factory="0"/><midiconfig name="Live" factory="0">)") +
                   kCC + R"(</midiconfig><midiconfig name="Generic" factory="1"/>)"));
    EXPECT_TRUE(mManager.LoadMIDIConfigs(path, false));
    EXPECT_EQ(Names(mManager.GetMidiConfigs()), (std::vector<std::string>{"Live", "Generic (factory)"}));
    EXPECT_EQ(mManager.GetDefaultConfig(), (MidiConfigKey{"Live", false}));
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Live");
    EXPECT_EQ(mManager.FindAssignment(1, 0, false).mParamId, 1);
    EXPECT_EQ(mManager.GetControllerConfigName(mManager.GetControllerNameIndex("Dravik")), "Live");
    EXPECT_EQ(mManager.GetControllerConfigName(0), "Studio") << "an unknown controller name gives the first row";
    EXPECT_TRUE(mLog.Contains("Unknown midi controller name required Nobody"));
}

struct BrokenFileCase
{
    const char* name;
    const char* text; // nullptr: no file at all
    const char* message;
};

class BrokenFile : public testing::TestWithParam<BrokenFileCase>
{
};

TEST_P(BrokenFile, FailsWithItsMessageAndChangesNothing)
{
    const auto& c = GetParam();
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    const std::string path = c.text == nullptr ? (folders.Root() / "missing.xml").string()
                                               : folders.Write("resources/broken.xml", c.text);
    MidiLogCapture log;
    EXPECT_FALSE(manager.LoadMIDIConfigs(path, false));
    EXPECT_TRUE(log.Contains(std::string(c.message))) << log.All();
    if (std::string(c.message).rfind("[XML]", 0) != 0) {
        EXPECT_TRUE(log.Contains(std::string(c.message) + path)) << log.All();
    }
    EXPECT_EQ(manager.GetNbMidiConfigs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFile,
    testing::Values(BrokenFileCase{"Missing", nullptr, " Error on opening XML file : filename_plug_prefmidi = "},
                    BrokenFileCase{"Empty", "", " Error on opening XML file : filename_plug_prefmidi = "},
                    BrokenFileCase{"NoRootnode", "<other><midiconfig name=\"A\"/></other>",
                                   " Error on opening XML file : filename_plug_prefmidi = "},
                    BrokenFileCase{"Malformed", "<rootnode><midiconfig name=\"A\"></rootnode>",
                                   "[XML] Error on parse midi config file "},
                    BrokenFileCase{"InvalidBoolean",
                                   "<rootnode><midiconfig name=\"A\"><assignment controller=\"1\" paramid=\"1\" "
                                   "channel=\"0\" onlyifchanged=\"yes\"/></midiconfig></rootnode>",
                                   "[XML] Error on parse midi config file "},
                    BrokenFileCase{"MissingRequiredAttribute",
                                   "<rootnode><defaultconfigcontrollers config=\"A\"/></rootnode>",
                                   "[XML] Error on parse midi config file "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiConfigFilesTest, IncludedFilesFollowTheIncludingFileAndTheirOwnIncludesAreNotFollowed)
{
    Resource("one.xml", R"(<include controllers="three.xml"/><midiconfig name="One"/>)");
    Resource("three.xml", R"(<midiconfig name="Three"/>)");
    mFolders.Write("resources/norootnode.xml", "<other/>");
    const std::string path = Resource("main.xml", R"(<include controllers="one.xml"/><midiconfig name="Main"/>
                                                    <include controllers="missing.xml"/>
                                                    <include controllers="norootnode.xml"/>)");
    EXPECT_TRUE(mManager.LoadMIDIConfigs(path, false));
    EXPECT_EQ(Names(mManager.GetMidiConfigs()), (std::vector<std::string>{"Main", "One"}));
    // A file that cannot be used adds nothing and is named in a warning.
    EXPECT_TRUE(mLog.Contains("missing.xml"));
    EXPECT_TRUE(mLog.Contains("norootnode.xml"));
}

TEST_F(MidiConfigFilesTest, AFallbackLoadAppendsTheProductsSharedControllerFile)
{
    mFolders.Write("Shared/controllers/Harlowe.xml", ConfigFile(R"(<midiconfig name="Shared Pad"/>)"));
    const std::string path = Resource("controllers/controllers.prefmidi.xml", R"(<midiconfig name="Pad"/>
                                         <defaultmidiconfig name="Pad"/>)");
    EXPECT_TRUE(mManager.LoadFallbackMIDIConfigs(path, {}, false));
    EXPECT_EQ(Names(mManager.GetFallbackMidiConfigs()), (std::vector<std::string>{"Pad (factory)", "Shared Pad (factory)"}));
    EXPECT_EQ(mManager.GetCurrentFallbackMidiConfigName(), "Pad");
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 0);
}

TEST_F(MidiConfigFilesTest, WithoutASharedFolderTheControllerConfigurationsStillLoad)
{
    TestMidiManager manager(mFolders.Locations(false));
    const std::string path = Resource("controllers/controllers.prefmidi.xml", R"(<midiconfig name="Pad"/>)");
    EXPECT_TRUE(manager.LoadFallbackMIDIConfigs(path, {}, false));
    EXPECT_EQ(Names(manager.GetFallbackMidiConfigs()), std::vector<std::string>{"Pad (factory)"});
    EXPECT_FALSE(mLog.Contains("Failed to load controller MIDI Config"));
}

TEST_F(MidiConfigFilesTest, ASharedFileWithoutRootIsSkipped)
{
    mFolders.Write("Shared/controllers/Harlowe.xml", "<notroot/>");
    const std::string path = Resource("controllers/controllers.prefmidi.xml", R"(<midiconfig name="Pad"/>)");
    EXPECT_TRUE(mManager.LoadFallbackMIDIConfigs(path, {}, false));
    EXPECT_EQ(mManager.GetFallbackMidiConfigs().size(), 1u);
    EXPECT_TRUE(mLog.Contains("Harlowe.xml"));
}

TEST_F(MidiConfigFilesTest, TheUserControllerFileMergesOnlyEditableAssignmentsIntoKnownLayouts)
{
    const std::string factory = Resource("controllers/controllers.prefmidi.xml", R"(<midiconfig name="Pad">
        <assignment controller="1" param="Dynamics" channel="0" editable="1"/>
        <assignment controller="2" paramid="20" channel="0" editable="1"/>
        <assignment controller="3" paramid="30" channel="0"/></midiconfig><defaultmidiconfig name="Pad"/>)");
    const auto resolver = [](const std::string& name) { return name == "Dynamics" ? 10u : 0xFFFFFFFFu; };
    ASSERT_TRUE(mManager.LoadFallbackMIDIConfigs(factory, resolver, false));
    EXPECT_EQ(mManager.FindAssignment(1, 0, true).mParamId, 10);

    const std::string user = mFolders.Write("tmp/controllers.prefmidi.xml", ConfigFile(R"(<midiconfig name="Pad">
        <assignment controller="1" paramid="11" channel="0" min="0.5" editable="1"/>
        <assignment controller="3" paramid="31" channel="0" editable="1"/></midiconfig>
        <midiconfig name="Unknown"><assignment controller="9" paramid="9" channel="0"/></midiconfig>)"));
    EXPECT_TRUE(mManager.LoadFallbackMIDIConfigs(user, resolver, true));

    const Config& pad = mManager.GetCurrentMidiConfig(true);
    EXPECT_EQ(pad.FindCC(1, 0)->mParamId, 11);
    EXPECT_EQ(pad.FindCC(1, 0)->mMin, 64);
    EXPECT_EQ(pad.FindCC(2, 0)->mParamId, -1) << "editable but missing from the user file";
    EXPECT_EQ(pad.FindCC(3, 0)->mParamId, 30) << "not editable";
    EXPECT_EQ(mManager.GetFallbackMidiConfigs().size(), 1u) << "an unknown layout is dropped";
    EXPECT_EQ(mManager.FindAssignment(1, 0, true).mParamId, 11);
}

TEST_F(MidiConfigFilesTest, ParameterNamesNeedAResolver)
{
    const std::string path = Resource("user.xml", R"(<midiconfig name="U"><assignment controller="5" param="Dynamics" channel="0"/></midiconfig>)");
    EXPECT_TRUE(mManager.LoadMIDIConfigs(path, false));
    EXPECT_TRUE(mManager.GetMidiConfigs().front().mCCs.empty());
    EXPECT_TRUE(mLog.Contains("Can't use a param name in that context. Please use paramid instead."));
}

// ---- Writing -------------------------------------------------------------------------------

Config Sample()
{
    Config config;
    config.SetName("Mine");
    MidiConfigManager::AssignCC(config, 74, 0, 3, false, false);
    MidiConfigManager::SetCCRange(config, 74, 0, 0.5f, 1.0f);
    config.FindCC(74, 0)->mIsRelative = 1;
    config.FindCC(74, 0)->mTakeover = kTakeoverHook; // never written
    MidiConfigManager::AssignCC(config, 1, 2, 4, false, false);
    MidiConfigManager::SetCCRange(config, 1, 2, 0.0f, 0.25f);
    config.FindCC(1, 2)->mEditable = true;
    MidiConfigManager::AssignCC(config, 9, 0, -1, false, false);
    config.FindCC(9, 0)->mEditable = true;
    config.mNRPNs[Config::RPNKey(300, 1)] = MidiRPNAssignment{.mParamId = 8, .mMin = 8192, .mEditable = true};
    config.mRPNs[Config::RPNKey(5, 0)] = MidiRPNAssignment{.mParamId = 6};
    return config;
}

std::string Written(const Config& config, bool fallbackForm)
{
    auto holder = std::make_unique<XmlDocument>();
    auto* root = xml_tools::CreateDocument(holder);
    MidiConfigManager::WriteMidiConfigNode(holder->Document(), root, config, fallbackForm);
    std::string text;
    xml_tools::PrintNodeToString(text, root->first_node(), xml_tools::kPrintNoIndenting, 0);
    return text;
}

TEST(MidiConfigWriter, MainFormWritesTheAssignedControllersOnly)
{
    EXPECT_EQ(Written(Sample(), false),
              R"(<midiconfig name="Mine" factory="0">)"
              R"(<assignment controller="74" paramid="3" isrelative="1" min="0.503937" channel="0"/>)"
              R"(<assignment controller="1" paramid="4" max="0.251969" channel="2"/>)"
              R"(</midiconfig>)");
}

TEST(MidiConfigWriter, FallbackFormWritesTheEditableControllersNrpnsAndRpns)
{
    EXPECT_EQ(Written(Sample(), true),
              R"(<midiconfig name="Mine" factory="0">)"
              R"(<assignment controller="9" paramid="-1" channel="0" editable="1"/>)"
              R"(<assignment controller="1" paramid="4" max="0.251969" channel="2" editable="1"/>)"
              R"(<assignment nrpn="300" paramid="8" min="0.500031" channel="1" editable="1"/>)"
              R"(</midiconfig>)");
}

TEST_F(MidiConfigFilesTest, SavingTheUserFileWritesOnlyUserConfigurationsAndChosenNames)
{
    const std::string factory = Resource("plugin.prefmidi.xml", std::string(R"(<midiconfig name="Generic">)") + kCC +
                                                                    "</midiconfig>");
    const std::string user = mFolders.Write("tmp/plugin.prefmidi.xml",
                                            ConfigFile(std::string(R"(<defaultmidiconfig name="Live" factory="0"/>
        <defaultconfigcontrollers midicontrollername="Dravik" config="Live"/>
        <midiconfig name="Live" factory="0">)") + kCC + "</midiconfig>"));
    ASSERT_TRUE(mManager.LoadMIDIConfigFiles(true));
    ASSERT_TRUE(mManager.SaveAllMIDIConfigs());

    const std::string text = ReadText(user);
    EXPECT_NE(text.find(R"(<rootnode version="2">)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<defaultmidiconfig deprecated="1" name="Live" factory="0"/>)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<defaultconfigcontrollers midicontrollername="Dravik" config="Live"/>)"), std::string::npos);
    EXPECT_EQ(text.find("defaultconfigcontrollers midicontrollername=\"Generic"), std::string::npos);
    EXPECT_NE(text.find(R"(<midiconfig name="Live" factory="0">)"), std::string::npos);
    EXPECT_EQ(text.find("Generic"), std::string::npos);
    EXPECT_EQ(text.find("Empty"), std::string::npos);

    // What was saved reads back the same.
    TestMidiManager again(mFolders.Locations());
    ASSERT_TRUE(again.LoadMIDIConfigFiles(true));
    EXPECT_EQ(Names(again.GetMidiConfigs()), Names(mManager.GetMidiConfigs()));
    EXPECT_EQ(again.GetCurrentMidiConfig(false).mCCs, mManager.GetCurrentMidiConfig(false).mCCs);
    EXPECT_TRUE(std::filesystem::exists(mManager.GetUserFallbackMidiConfigsPath()));
}

// Lets writes of more than `bytes` fail for the scope's length (and keeps the signal quiet).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit limited = mOld;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

TEST(MidiConfigFailedWrites, AFailedWriteKeepsTheOldFileAndReportsFalse)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    Config big;
    big.SetName("Big");
    for (int number = 1; number < 100; ++number)
        MidiConfigManager::AssignCC(big, number, 0, number, false, false);
    manager.AddMidiConfig(big.GetKey(), big, false);
    manager.SetCurrentMidiConfigName(big.GetKey());

    const std::string user = folders.Write("tmp/plugin.prefmidi.xml", "old user file");
    const std::string exported = folders.Write("export.xml", "old export");
    bool saved = true;
    bool exportedOk = true;
    {
        FileSizeLimit limit(512);
        saved = manager.SaveMIDIConfigs(user, false);
        exportedOk = manager.ExportCurrentMIDIConfigOnFile(exported, "Big");
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(exportedOk);
    EXPECT_EQ(ReadText(user), "old user file");
    EXPECT_EQ(ReadText(exported), "old export");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders.Tmp()), std::filesystem::directory_iterator()), 1)
        << "no temporary file left behind";

    MidiLogCapture log;
    EXPECT_FALSE(manager.SaveMIDIConfigs((folders.Root() / "no/such/folder/x.xml").string(), false));
    EXPECT_TRUE(log.Contains(" Failed to save midi config pref on file ")) << log.All();
}

} // namespace
} // namespace Quorvel::test
