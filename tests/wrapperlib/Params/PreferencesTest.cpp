#include "wrapperlib/src/Params/Preferences.h"

#include "basictools/CLog.h"
#include "basictools/LogCapture.h"
#include "basictools/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace Quorvel::WrapperLib {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PreferencesTest : public testing::Test
{
protected:
    PreferencesTest()
    {
        CLog::Instance()->SetCategoryLevel("gui", CLog::kDebug);
        mPrefs.SetFilePath(mFolder.Path() + "/Harlowe/slot0");
    }

    std::string Path() const { return mFolder.Path() + "/Harlowe/tmp/plugin.pref.xml"; }

    void WritePrefFile(const std::string& body) const
    {
        mFolder.WriteFile("Harlowe/tmp/plugin.pref.xml",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n");
    }

    test::LogCapture mLog;
    test::TemporaryFolder mFolder;
    Preferences mPrefs;
};

TEST_F(PreferencesTest, FilePathReplacesTheLastFolder)
{
    EXPECT_EQ(mPrefs.GetFilePath(), Path());
    Preferences other;
    other.SetFilePath("/data/Harlowe/slot0/");
    EXPECT_EQ(other.GetFilePath(), "/data/Harlowe/tmp/plugin.pref.xml");
}

TEST_F(PreferencesTest, RoundTripCreatesTheFolder)
{
    const std::uint8_t bytes[] = {0, 1, 2, 250, 255, 64, 63};
    mPrefs.SetParamPref("Volume", 0.5f);
    mPrefs.SetParamPref("Pan", -0.25f);
    mPrefs.SetParamPref("Volume", 0.75f);
    mPrefs.SetParamDataPref("Sample", bytes, sizeof(bytes));
    mPrefs.mGuiValues["Zoom"] = 2.0f;
    mPrefs.mGuiStrings["Skin"] = "dark & \"quiet\" <1>";
    ASSERT_TRUE(mPrefs.Save());

    const std::string text = ReadAll(Path());
    EXPECT_NE(text.find("<param name=\"Volume\" value=\"0.750000\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<param name=\"Sample\" data=\"AAEC+v9APw==\"/>"), std::string::npos) << text;
    // Parameter values, editor values, editor texts, then parameter data.
    EXPECT_LT(text.find("Pan"), text.find("Zoom"));
    EXPECT_LT(text.find("Zoom"), text.find("Skin"));
    EXPECT_LT(text.find("Skin"), text.find("Sample"));
    EXPECT_TRUE(std::filesystem::directory_iterator(mFolder.Path() + "/Harlowe/tmp") != std::filesystem::directory_iterator());
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path() + "/Harlowe/tmp"))
        EXPECT_EQ(entry.path().filename(), "plugin.pref.xml") << "no temporary file left behind";

    Preferences loaded;
    loaded.SetFilePath(mFolder.Path() + "/Harlowe/other");
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.mParamValues, (Preferences::ParamValues{{"Volume", 0.75f}, {"Pan", -0.25f}}));
    ASSERT_EQ(loaded.mParamData.size(), 1u);
    EXPECT_EQ(loaded.mParamData[0].second, std::vector<std::uint8_t>(bytes, bytes + sizeof(bytes)));
    float zoom = 0;
    EXPECT_TRUE(loaded.GetGuiPref("Zoom", zoom));
    EXPECT_EQ(zoom, 2.0f);
    std::string skin;
    EXPECT_TRUE(loaded.GetGuiStrPref("Skin", skin));
    EXPECT_EQ(skin, "dark & \"quiet\" <1>");
    EXPECT_FALSE(loaded.GetGuiPref("Missing", zoom));
    EXPECT_FALSE(loaded.GetGuiStrPref("Missing", skin));
}

TEST_F(PreferencesTest, MissingFileEmptiesEverything)
{
    mPrefs.SetParamPref("Volume", 0.5f);
    mPrefs.mGuiValues["Zoom"] = 1.0f;
    mPrefs.mGuiStrings["Skin"] = "x";
    mPrefs.SetParamDataPref("Sample", "ab", 2);
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_TRUE(mPrefs.mParamValues.empty());
    EXPECT_TRUE(mPrefs.mParamData.empty());
    EXPECT_TRUE(mPrefs.mGuiValues.empty());
    EXPECT_TRUE(mPrefs.mGuiStrings.empty());
    EXPECT_EQ(mLog.Matching(" xml pref file not found : " + Path()).size(), 1u);
}

struct BadFileCase
{
    const char* label;
    std::string content;
    std::string message;
};

class PreferencesBadFile : public PreferencesTest, public testing::WithParamInterface<BadFileCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesBadFile,
    testing::Values(BadFileCase{"empty", "", " Error on opening preferences XML file : "},
                    BadFileCase{"other_root", "<prefs><param name=\"a\" value=\"1\"/></prefs>",
                                " Error on opening preferences XML file : "},
                    BadFileCase{"malformed", "<rootnode><param name=\"a\" value=\"1\"</rootnode>",
                                "[XML] Error on parse preferences file "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_P(PreferencesBadFile, LoadFails)
{
    mFolder.WriteFile("Harlowe/tmp/plugin.pref.xml", GetParam().content);
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_TRUE(mPrefs.mParamValues.empty());
    EXPECT_EQ(mLog.Matching(GetParam().message).size(), 1u);
}

TEST_F(PreferencesTest, ElementsAsTheyLoad)
{
    WritePrefFile("<param name=\"Dup\" value=\"1\"/>\n<param name=\"Dup\" value=\"2\"/>\n"
                  "<gui name=\"G\" value=\"1\"/>\n<gui name=\"G\" value=\"3\"/>\n"
                  "<param name=\"Both\" value=\"4\" data=\"AQI=\"/>\n"
                  "<other name=\"Ignored\" value=\"5\"/>\n"
                  "<param name=\"Text\" value=\"abc\"/>\n"
                  "<guiStr name=\"S\" value=\"one\"/>\n<guiStr name=\"S\" value=\"two\"/>\n");
    ASSERT_TRUE(mPrefs.Load());
    EXPECT_EQ(mPrefs.mParamValues, (Preferences::ParamValues{{"Dup", 1.0f}, {"Dup", 2.0f}, {"Text", 0.0f}}));
    EXPECT_EQ(mPrefs.mGuiValues.at("G"), 3.0f);
    EXPECT_EQ(mPrefs.mGuiStrings.at("S"), "two");
    ASSERT_EQ(mPrefs.mParamData.size(), 1u);
    EXPECT_EQ(mPrefs.mParamData[0].first, "Both");
    EXPECT_EQ(mPrefs.mParamData[0].second, (std::vector<std::uint8_t>{1, 2}));

    mPrefs.SetParamPref("Dup", 9.0f);
    EXPECT_EQ(mPrefs.mParamValues[0].second, 9.0f);
    EXPECT_EQ(mPrefs.mParamValues[1].second, 2.0f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string text = ReadAll(Path());
    EXPECT_NE(text.find("<param name=\"Dup\" value=\"9.000000\"/>"), std::string::npos);
    EXPECT_NE(text.find("<param name=\"Dup\" value=\"2.000000\"/>"), std::string::npos);
}

TEST_F(PreferencesTest, MissingAttributeStopsTheLoadKeepingEarlierEntries)
{
    WritePrefFile("<param name=\"A\" value=\"1\"/>\n<other name=\"B\"/>\n<param name=\"C\" value=\"3\"/>\n");
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_EQ(mPrefs.mParamValues, (Preferences::ParamValues{{"A", 1.0f}}));
    const auto lines = mLog.Matching("[XML] Error on parse preferences file ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Attribute (value) required not defined"), std::string::npos);

    WritePrefFile("<param value=\"1\"/>\n");
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_EQ(mLog.Matching("Attribute (name) required not defined").size(), 1u);
}

TEST_F(PreferencesTest, BadBase64IsRefusedAndNotStored)
{
    WritePrefFile("<param name=\"Bad\" data=\"A*B=\"/>\n<param name=\"Good\" data=\"AQID\"/>\n"
                  "<param name=\"After\" value=\"1\"/>\n");
    EXPECT_TRUE(mPrefs.Load());
    ASSERT_EQ(mPrefs.mParamData.size(), 1u);
    EXPECT_EQ(mPrefs.mParamData[0].first, "Good");
    EXPECT_EQ(mPrefs.mParamData[0].second, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(mPrefs.mParamValues.size(), 1u);
    EXPECT_EQ(mLog.Matching(" Error while reading preference (bad data for data pref Bad)").size(), 1u);
}

TEST_F(PreferencesTest, FailedSaveKeepsTheOldFile)
{
    mPrefs.SetParamPref("Volume", 0.5f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string before = ReadAll(Path());
    mPrefs.SetParamPref("Volume", 0.25f);
    mPrefs.mGuiStrings["Bad"] = std::string("\xff\xfe", 2); // not UTF-8: refused by the printer
    EXPECT_FALSE(mPrefs.Save());
    EXPECT_EQ(ReadAll(Path()), before);
}

TEST_F(PreferencesTest, InstancesSharingAFileWriteWholeFiles)
{
    constexpr int kWriters = 4;
    constexpr int kSaves = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([this, w] {
            Preferences prefs;
            prefs.SetFilePath(mFolder.Path() + "/Harlowe/slot0");
            for (int i = 0; i < 50; ++i)
                prefs.SetParamPref("P" + std::to_string(i), static_cast<float>(w));
            for (int s = 0; s < kSaves; ++s)
                EXPECT_TRUE(prefs.Save());
        });
    for (auto& thread : threads)
        thread.join();
    Preferences loaded;
    loaded.SetFilePath(mFolder.Path() + "/Harlowe/slot0");
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.mParamValues.size(), 50u);
    for (const auto& [name, value] : loaded.mParamValues)
        EXPECT_EQ(value, loaded.mParamValues[0].second) << "one writer's whole file";
}

} // namespace
} // namespace Quorvel::WrapperLib
