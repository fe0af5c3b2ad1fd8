// Saving through the preset manager: where a save lands and who hears of it, the variation index
// a save stores, temporary copies, the host wrap, and the checks the save dialog and the
// sound-design tools make.
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/ValidationMessages.h"

#include "PresetFixtures.h"
#include "PresetLogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::HostMulti;
using PresetTestSupport::PresetLogCapture;
using PresetTestSupport::SinglePreset;
using Quorvel::test::TempFolder;

// Installed versions by instrument; unknown instruments are not installed.
class VersionWrapper : public BasicPresetParamWrapper
{
public:
    std::string GetInstrumentVersion(unsigned id) const override
    {
        const auto it = mVersions.find(id);
        return it != mVersions.end() ? it->second : std::string();
    }
    std::map<unsigned, std::string> mVersions{{92, "1.0.5.6366"}};
};

// Records what the manager tells the browser.
class RecordingBrowser : public IPresetBrowserController
{
public:
    int CountPresetsNamed(const PresetDataId&, bool) const override { return 0; }
    std::string GetPresetPathFromName(const std::string&) const override { return {}; }
    bool PackExists(const std::string&) const override { return false; }
    std::string GetPresetPath(const PresetDataId&) const override { return {}; }
    void UpdateSmartFilledControllers(bool) override { mEvents.push_back("filters"); }
    void OnPresetSaved(const PresetData& preset, const std::string& path) override
    {
        mEvents.push_back("saved " + path);
        mSaved = preset;
    }
    void RefreshPresetList(bool) override { mEvents.push_back("list"); }
    void OnPresetAboutToBeSaved(const PresetData& preset) override { mEvents.push_back("before " + preset.mId.mName); }
    void OnPresetLoaded(const PresetData& preset) override { mEvents.push_back("loaded " + preset.mId.mName); }
    std::string GetDatabasePath() const override { return mDatabase; }
    std::string GetSelectedPlaylistEntryPath() const override { return mPlaylistEntry; }

    std::vector<std::string> mEvents;
    PresetData mSaved;
    std::string mDatabase;
    std::string mPlaylistEntry;
};

class Manager : public IPresetManager
{
public:
    Manager()
    {
        mLoader = std::make_unique<PresetLoader>(*this);
        auto wrapper = std::make_unique<VersionWrapper>();
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    bool IsFactoryEditingEnabled() const override { return mFactoryEditing; }
    RecordingBrowser& AttachBrowser()
    {
        auto browser = std::make_unique<RecordingBrowser>();
        RecordingBrowser& reference = *browser;
        SetPresetBrowserController(std::move(browser));
        return reference;
    }
    VersionWrapper* mWrapper;
    bool mFactoryEditing = false;
};

class PresetManagerSave : public ::testing::Test
{
protected:
    void SetUp() override { mManager.SetPresetsRoot(mRoot.Path().string()); }

    fs::path UserFile(const std::string& bank, const std::string& name) const
    {
        return mRoot.Path() / "Harlowe/User" / bank / name;
    }

    PresetLogCapture mLog;
    TempFolder mRoot;
    Manager mManager;
};

TEST_F(PresetManagerSave, ASaveLandsInTheUserTreeAndTheBrowserHearsBeforeAndAfter)
{
    RecordingBrowser& browser = mManager.AttachBrowser();
    ASSERT_TRUE(mManager.SaveCurrentPresetToFile(SinglePreset(92, "Warm"), 0, true));
    const std::string path = UserFile("Keys", "Warm").string();
    EXPECT_EQ(browser.mEvents, (std::vector<std::string>{"before Warm", "saved " + path, "filters", "list"}));
    EXPECT_EQ(mManager.GetCurrentPresetPath(), path);
    EXPECT_EQ(browser.mSaved.mId.mVersion, "1.0.5.6366") << "versions come from the installed instrument";

    browser.mEvents.clear();
    mManager.SetRefreshSuppressed(true);
    ASSERT_TRUE(mManager.SavePresetFileAndUpdatePresetList(SinglePreset(92, "Cold"), 0, false, false).second);
    EXPECT_EQ(browser.mEvents, std::vector<std::string>{"saved " + UserFile("Keys", "Cold").string()});
    EXPECT_FALSE(mManager.IsRefreshSuppressed());
}

TEST_F(PresetManagerSave, APlaylistPresetIsSavedOverThePlaylistsSelectedEntry)
{
    RecordingBrowser& browser = mManager.AttachBrowser();
    PresetData preset = SinglePreset(92, "Warm");
    preset.mId.mPlaylistPreset = 1;
    EXPECT_FALSE(mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, false).second);
    EXPECT_EQ(mLog.CountStartingWith("[SaveToFileFromFullPath] can not save a preset with an empty path"), 1u);
    EXPECT_FALSE(fs::exists(UserFile("Keys", "Warm")));

    browser.mPlaylistEntry = (mRoot.Path() / "Playlists/Gig/Warm").string();
    const auto [path, ok] = mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(path, browser.mPlaylistEntry);
    PresetData read;
    EXPECT_TRUE(ReadPresetFile(path, read, 0));
    EXPECT_FALSE(fs::exists(UserFile("Keys", "Warm")));
}

TEST_F(PresetManagerSave, NamesThatAreNoFileNamesAreRefusedAndNothingIsWritten)
{
    for (const auto& [bank, name] : std::vector<std::pair<std::string, std::string>>{
             {"Keys", "../../Escaped"}, {"../Out", "Warm"}, {"Keys", ".."}, {"Keys", "a\\b"}})
    {
        PresetData preset = SinglePreset(92, name);
        preset.mId.mPackName = bank;
        EXPECT_FALSE(mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, false).second) << bank << "/" << name;
        std::string outPath = "unchanged";
        EXPECT_FALSE(mManager.SavePresetToTmp(outPath, preset)) << bank << "/" << name;
    }
    EXPECT_FALSE(fs::exists(mRoot.Path() / "Escaped"));
    EXPECT_FALSE(fs::exists(mRoot.Path() / "Harlowe/Out"));
    const auto messages = mLog.Messages("preset", "error");
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("] could not save to file ") != std::string::npos; }),
              4);
}

struct VariationCase
{
    const char* mLabel;
    unsigned mInstrument;
    std::optional<float> mValue; // of the instrument's variation parameter
    int mIndex;
    int mMode;
};

void PrintTo(const VariationCase& c, std::ostream* out) { *out << c.mLabel; }

class PresetManagerVariation : public PresetManagerSave, public ::testing::WithParamInterface<VariationCase>
{
};

TEST_P(PresetManagerVariation, SavesTheIndexTheParameterSelects)
{
    const VariationCase& c = GetParam();
    RecordingBrowser& browser = mManager.AttachBrowser();
    PresetData preset = SinglePreset(c.mInstrument, "Warm");
    preset.mId.mVariationIdx = 7;
    preset.mId.mMode = PresetDataId::eMode_Multi;
    if (c.mValue)
        preset.mParameters["Variations"] = *c.mValue;
    ASSERT_TRUE(mManager.SavePresetFileAndUpdatePresetList(preset, 0, true, false).second);
    EXPECT_EQ(browser.mSaved.mId.mVariationIdx, c.mIndex);
    EXPECT_EQ(browser.mSaved.mId.mMode, c.mMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetManagerVariation,
    ::testing::Values(VariationCase{"NoVariationsGiveZero", 92, 0.9f, 0, PresetDataId::eMode_Multi},
                      VariationCase{"ThreeVariationsMiddle", 79, 0.5f, 1, PresetDataId::eMode_Multi},
                      VariationCase{"ThreeVariationsTop", 79, 1.0f, 2, PresetDataId::eMode_Multi},
                      VariationCase{"ThreeVariationsNotANumber", 79, std::nanf(""), 0, PresetDataId::eMode_Multi},
                      VariationCase{"ParameterMissing", 79, std::nullopt, 0, PresetDataId::eMode_Multi},
                      VariationCase{"InstrumentSevenIsSingleAtZero", 7, std::nullopt, 0, PresetDataId::eMode_Single}),
    [](const ::testing::TestParamInfo<VariationCase>& info) { return std::string(info.param.mLabel); });

TEST_F(PresetManagerSave, TemporaryCopiesGoBesideTheDatabase)
{
    RecordingBrowser& browser = mManager.AttachBrowser();
    browser.mDatabase = (mRoot.Path() / "db/presets.db").string();
    EXPECT_EQ(mManager.GetPresetFolder(), (mRoot.Path() / "db").string());

    std::string outPath;
    ASSERT_TRUE(mManager.SavePresetToTmp(outPath, SinglePreset(92, "Warm")));
    EXPECT_EQ(outPath, (mRoot.Path() / "db/tmp/Keys/Warm").string());

    std::string extracted = "unchanged";
    EXPECT_FALSE(mManager.ExtractSlotToTmp(extracted, 1, (mRoot.Path() / "missing").string(), 0));
    EXPECT_EQ(extracted, "unchanged");
}

TEST_F(PresetManagerSave, DoesPresetFileExistLooksInTheInstrumentsTree)
{
    RecordingBrowser& browser = mManager.AttachBrowser();
    browser.mDatabase = (mRoot.Path() / "presets.db").string();
    PresetData preset = SinglePreset(92, "Warm");
    EXPECT_FALSE(DoesPresetFileExist(mManager, preset.mId));
    ASSERT_TRUE(mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, false).second);
    EXPECT_TRUE(DoesPresetFileExist(mManager, preset.mId));
    preset.mId.mIsFactory = true;
    EXPECT_FALSE(DoesPresetFileExist(mManager, preset.mId)) << "the factory tree is another folder";
}

TEST_F(PresetManagerSave, TheLoaderRefusesAPresetWithoutNamesAndTheBrowserHearsOfALoad)
{
    RecordingBrowser& browser = mManager.AttachBrowser();
    PresetData preset = SinglePreset(92, "Warm");
    const fs::path file = UserFile("Keys", "Warm");
    ASSERT_TRUE(mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, false).second);
    browser.mEvents.clear();
    ASSERT_TRUE(mManager.RequestPresetLoad({file.string(), 0, 0}));
    EXPECT_EQ(browser.mEvents, std::vector<std::string>{"loaded Warm"});

    PresetData nameless = SinglePreset(92, "");
    EXPECT_FALSE(mManager.LoadPreset(nameless, {"x", 0, 0}));
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Warm");
    EXPECT_EQ(mLog.CountStartingWith("[LoadPreset] can not load a preset that has no bank nor preset name : "), 1u);
}

// ---- wrapping the current preset in a host ------------------------------------------------------------

TEST(PresetManagerWrap, ASingleBecomesTheFirstPartOfAHostPreset)
{
    IPresetManager manager;
    PresetDataId single = SinglePreset(92, "Warm").mId;
    single.mPlexaroVersionLast = "5.4";
    manager.WrapCurrentPresetInHost(single, 60);
    const PresetData& current = manager.GetCurrentPreset();
    EXPECT_EQ(current.mId.mInstrumentId, 60u);
    EXPECT_EQ(current.mId.mInstrumentPart1, 92u);
    EXPECT_EQ(current.mId.mInstVersionPart1, "1.0.5");
    EXPECT_EQ(current.mId.mVersion, "5.4");
    ASSERT_EQ(current.mSlotIds.size(), 2u);
    EXPECT_EQ(current.mSlotIds[0], single);
    EXPECT_EQ(current.mSlotIds[1], PresetDataId());
    EXPECT_EQ(current.mNestedSlotIds.size(), 2u);
}

TEST(PresetManagerWrap, OtherHostsAndMultisKeepTheirSlots)
{
    {
        IPresetManager manager;
        manager.WrapCurrentPresetInHost(SinglePreset(92, "Warm").mId, 92);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mInstrumentId, 92u);
        EXPECT_TRUE(manager.GetCurrentPreset().mSlotIds.empty());
    }
    {
        IPresetManager manager;
        manager.SetCurrentPreset(HostMulti(), "m", 0);
        const PresetDataId multi = HostMulti().mId;
        manager.WrapCurrentPresetInHost(multi, 60);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, PresetDataId::eMode_Multi);
        EXPECT_EQ(manager.GetCurrentPreset().mSlotIds, HostMulti().mSlotIds) << "a multi keeps its slot records";
    }
}

// ---- sound-design checks -------------------------------------------------------------------------------

struct NameRulesCase
{
    const char* mLabel;
    std::string mName;
    unsigned mInstrument;
    std::string mDiskName;
    bool mCheckLength;
    std::map<int32_t, std::vector<std::string>> mExpected;
};

void PrintTo(const NameRulesCase& c, std::ostream* out) { *out << c.mLabel; }

class PresetNameRules : public ::testing::TestWithParam<NameRulesCase>
{
};

TEST_P(PresetNameRules, AddTheIssuesOfTheName)
{
    const NameRulesCase& c = GetParam();
    PresetData preset = SinglePreset(c.mInstrument, c.mName);
    ValidationIssueList issues;
    CheckPresetNameRules(preset, issues, c.mDiskName, c.mCheckLength);
    std::map<int32_t, std::vector<std::string>> texts;
    for (const auto& [code, list] : issues.issues)
        for (const ValidationIssue& issue : list)
            texts[code].push_back(issue.text);
    EXPECT_EQ(texts, c.mExpected);
}

const std::string k33(33, 'a');
const std::string k14(14, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetNameRules,
    ::testing::Values(
        NameRulesCase{"Clean", "Warm (2)", 92, "Warm (2)", true, {}},
        NameRulesCase{"TooLong", k33, 92, k33, true,
                      {{32, {k33 + " (32 characters max for instrument " + GetInstrumentName(92, true) + ")"}}}},
        NameRulesCase{"TooLongUnchecked", k33, 92, k33, false, {}},
        NameRulesCase{"ShortLimitOf66", k14, 66, k14, true,
                      {{32, {k14 + " (13 characters max for instrument " + GetInstrumentName(66, true) + ")"}}}},
        NameRulesCase{"TrailingBlank", "Warm ", 92, "Warm ", true,
                      {{31, {"This  name cannot start or end with a space."}}}},
        NameRulesCase{"ForbiddenCharacterInBoth", "W/rm", 92, "W:rm", true,
                      {{30, {"W/rm - [PDATA]", "W:rm - [DISK]"}}}},
        NameRulesCase{"ReservedName", "con", 92, "con", true,
                      {{31, {"This  name cannot be used because it's reserved by the system."}}}}),
    [](const ::testing::TestParamInfo<NameRulesCase>& info) { return std::string(info.param.mLabel); });

struct VersionCase
{
    const char* mLabel;
    PresetData mPreset;
    unsigned mInstrument;
    bool mSupported;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.mLabel; }

PresetData WithVersion(PresetData preset, const std::string& version)
{
    preset.mId.mVersion = version;
    return preset;
}

PresetData HostWithSlotVersions(unsigned first, const std::string& v1, unsigned second, const std::string& v2)
{
    PresetData multi = HostMulti(first, second);
    multi.mSlotIds[0].mVersion = v1;
    multi.mSlotIds[1].mVersion = v2;
    return multi;
}

class PresetVersionSupport : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(PresetVersionSupport, ComparesMajorAndMinorWithTheInstalledVersion)
{
    const VersionCase& c = GetParam();
    PresetLogCapture log;
    Manager manager;
    manager.mWrapper->mVersions = {{92, "1.0.5.6366"}, {79, "2.3"}};
    EXPECT_EQ(IsPresetVersionSupported(manager, c.mPreset, c.mInstrument), c.mSupported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetVersionSupport,
    ::testing::Values(
        VersionCase{"InstrumentZero", SinglePreset(92), 0, false},
        VersionCase{"SameVersion", WithVersion(SinglePreset(92), "1.0.5.6366"), 92, true},
        VersionCase{"NewerPatchOnly", WithVersion(SinglePreset(92), "1.0.9"), 92, true},
        VersionCase{"NewerMinor", WithVersion(SinglePreset(92), "1.1"), 92, false},
        VersionCase{"NewerMajorByNumberNotText", WithVersion(SinglePreset(79), "10.0"), 79, false},
        VersionCase{"NotInstalled", WithVersion(SinglePreset(13), "9.9"), 13, true},
        VersionCase{"HostSlotsAllOlder", HostWithSlotVersions(92, "1.0", 79, "2.3"), 60, true},
        VersionCase{"HostSecondSlotTooNew", HostWithSlotVersions(92, "1.0", 79, "2.4"), 60, false},
        VersionCase{"HostUninstalledSlotDoesNotHideTheNext", HostWithSlotVersions(13, "9.9", 79, "3.0"), 60,
                    false},
        VersionCase{"HostEmptySlotIsSkipped", HostWithSlotVersions(0, "9.9", 92, "1.0"), 60, true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.mLabel); });

} // namespace
