// Preset folders outside any manager: the presets folder and its temporary folder, the
// default-preset file and the marker files that switch the sound-design tools on.
#include "jucequorvellib/src/Preset/PresetFolders.h"

#include "PresetLogCapture.h"
#include "support/TempFolder.h"

#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::PresetLogCapture;
using Quorvel::test::TempFolder;

// Points the resources folder at <root>/data/resources/ for the test's lifetime.
class ResourcesBelow
{
public:
    explicit ResourcesBelow(const fs::path& root)
        : mPrevious(Quorvel::Resources::Instance()->GetResourcesFolder())
    {
        Quorvel::Resources::Instance()->SetResourcesFolder((root / "data/resources/").string());
    }
    ~ResourcesBelow() { Quorvel::Resources::Instance()->SetResourcesFolder(mPrevious); }

private:
    std::string mPrevious;
};

struct MarkerCase
{
    const char* mLabel;
    std::optional<std::string> mSoundDesign; // contents of the sound-design marker, none = absent
    bool mValidatorMarker;
    ToolModes mExpected;
};

void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.mLabel; }

class ToolModeMarkers : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(ToolModeMarkers, SwitchTheModes)
{
    const MarkerCase& c = GetParam();
    TempFolder folder;
    if (c.mSoundDesign)
        folder.WriteText(kSoundDesignMarkerName, *c.mSoundDesign);
    if (c.mValidatorMarker)
        folder.WriteText(kValidatorMarkerName, "");
    const ToolModes modes = ReadToolModeMarkers(folder.Path());
    EXPECT_EQ(modes.mSoundDesignMode, c.mExpected.mSoundDesignMode);
    EXPECT_EQ(modes.mFactoryEditing, c.mExpected.mFactoryEditing);
    EXPECT_EQ(modes.mValidatorMode, c.mExpected.mValidatorMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolModeMarkers,
    ::testing::Values(MarkerCase{"NoMarkers", std::nullopt, false, {false, false, false}},
                      MarkerCase{"SoundDesignOne", "1", false, {true, true, false}},
                      MarkerCase{"SoundDesignZero", "0\n", false, {true, false, false}},
                      MarkerCase{"SoundDesignEmptyCountsAsOn", "", false, {true, true, false}},
                      MarkerCase{"SoundDesignHidesValidator", "0", true, {true, false, false}},
                      MarkerCase{"ValidatorAlone", std::nullopt, true, {false, false, true}}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.mLabel); });

TEST(ToolModeMarkersFile, FactoryEditingIsRewrittenAndReadBack)
{
    TempFolder folder;
    const fs::path markers = folder.Path() / "Quorvel";
    ASSERT_TRUE(WriteFactoryEditingMarker(markers, false));
    EXPECT_FALSE(ReadToolModeMarkers(markers).mFactoryEditing);
    EXPECT_TRUE(ReadToolModeMarkers(markers).mSoundDesignMode);
    ASSERT_TRUE(WriteFactoryEditingMarker(markers, true));
    EXPECT_TRUE(ReadToolModeMarkers(markers).mFactoryEditing);
    EXPECT_EQ(fs::file_size(markers / kSoundDesignMarkerName), 1u);
}

TEST(PresetFolders, TmpFolderIsRemovedWithItsContents)
{
    PresetLogCapture log;
    TempFolder root;
    ResourcesBelow resources(root.Path());
    EXPECT_FALSE(RemoveTmpFolder()) << "nothing to remove";
    root.WriteText("data/preset/tmp/Keys/Warm", "preset");
    root.WriteText("data/preset/Harlowe/User/Keys/Warm", "kept");
    EXPECT_TRUE(RemoveTmpFolder());
    EXPECT_FALSE(fs::exists(root.Path() / "data/preset/tmp"));
    EXPECT_TRUE(fs::exists(root.Path() / "data/preset/Harlowe/User/Keys/Warm"));
}

TEST(PresetFolders, ATmpLinkIsRemovedWithoutWhatItPointsAt)
{
    PresetLogCapture log;
    TempFolder root;
    ResourcesBelow resources(root.Path());
    const fs::path elsewhere = root.WriteText("elsewhere/keep", "x");
    fs::create_directories(root.Path() / "data/preset");
    fs::create_directory_symlink(elsewhere.parent_path(), root.Path() / "data/preset/tmp");
    EXPECT_TRUE(RemoveTmpFolder());
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST(PresetFolders, DefaultPresetPathNamesTheInstanceOnlyForEffects)
{
    TempFolder root;
    ResourcesBelow resources(root.Path());
    const std::string tmp = (root.Path() / "data/tmp/").string();
    EXPECT_EQ(GetDefaultPresetPath("Harlowe 2"), tmp + "defaultpreset.pref");
    EXPECT_EQ(GetDefaultPresetPath("Delay", kEffectCategory), tmp + "defaultpresetDelay.pref");
    EXPECT_EQ(GetDefaultPresetPath("../../x", kEffectCategory), tmp + "defaultpreset.._.._x.pref")
        << "an instance name never leaves the folder";
}

} // namespace
