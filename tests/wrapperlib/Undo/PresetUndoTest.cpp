// Preset loads in the undo history: the change's name and its replay through temporary preset
// files, and the temporary folders that each instance keeps to itself.
#include "UndoTestSupport.h"
#include "support/ParamNames.h"
#include "support/TempFolder.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/Undo/PresetManagerUndoTarget.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Quorvel::test {
namespace {

using JuceQuorvelLib::PresetData;
using JuceQuorvelLib::PresetDataId;
using WrapperLib::IPresetUndoTarget;
using WrapperLib::PresetUndoableChange;

class JournalTarget : public IPresetUndoTarget
{
public:
    bool HasBrowserController() const override { return mHasBrowser; }
    PresetData CapturePresetFromParameters() override { return {}; }
    const PresetData& GetCurrentPreset() const override { return mCurrent; }
    bool IsCurrentPresetModified() const override { return false; }
    void MarkModified() override { mJournal.push_back("modified"); }
    std::string WriteTemporaryPresetFile(const PresetData& preset) override
    {
        mJournal.push_back("write " + preset.mId.mName);
        return "/tmp/x.pref";
    }
    void RemoveTemporaryPresetFiles() override { mJournal.push_back("remove"); }
    bool LoadPresetFromPath(int first, int second, const std::string& path, int kind, bool flag) override
    {
        mJournal.push_back("load " + std::to_string(first) + " " + std::to_string(second) + " " + path + " " +
                           std::to_string(kind) + (flag ? " true" : " false"));
        return mLoads;
    }

    bool mHasBrowser = true;
    bool mLoads = true;
    PresetData mCurrent;
    std::vector<std::string> mJournal;
};

PresetData Named(const std::string& name, std::vector<std::string> parts = {})
{
    PresetData preset;
    preset.mId.mName = name;
    for (const auto& part : parts)
    {
        PresetDataId record;
        record.mName = part;
        preset.mSlotIds.push_back(record);
    }
    return preset;
}

struct NameCase
{
    const char* mCase;
    int mPart;
    const char* mGiven;
    const char* mExpected;
};

class PresetChangeName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PresetChangeName, NamesTheLoadedPresetOrPart)
{
    JournalTarget target;
    const PresetUndoableChange change(target, false, Named("Before"), Named("Stage", {"Rhodes", "Pad"}),
                                      GetParam().mPart, GetParam().mGiven);
    EXPECT_EQ(change.GetDescription(), GetParam().mExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetChangeName,
                         ::testing::Values(NameCase{"whole preset", 0, "", "Preset Load : Stage"},
                                           NameCase{"first part", 1, "", "Preset Load (Part 1) : Rhodes"},
                                           NameCase{"second part", 2, "", "Preset Load (Part 2) : Pad"},
                                           NameCase{"given name", 0, "Single 2 Load : Pad", "Single 2 Load : Pad"}),
                         [](const auto& info) { return ParamName(info.param.mCase); });

TEST(PresetChangeReplay, UndoAndRedoLoadTheirStateAsATemporaryPresetFile)
{
    JournalTarget target;
    PresetUndoableChange change(target, true, Named("Before"), Named("After"), 0);
    EXPECT_TRUE(change.IsPresetChange());
    EXPECT_GT(change.GetHeldBytes(), 0u);
    EXPECT_TRUE(change.Undo());
    EXPECT_TRUE(change.Redo());
    const std::vector<std::string> expected = {"write Before", "load 0 0 /tmp/x.pref 3 true", "remove", "modified",
                                               "write After",  "load 0 0 /tmp/x.pref 3 true", "remove"};
    EXPECT_EQ(target.mJournal, expected);
}

TEST(PresetChangeReplay, ReplayFailsLoudlyWithoutABrowserOrAFailedLoad)
{
    JournalTarget target;
    PresetUndoableChange change(target, false, Named("Before"), Named("After"), 0);
    target.mHasBrowser = false;
    try
    {
        change.Undo();
        FAIL() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    target.mHasBrowser = true;
    target.mLoads = false;
    EXPECT_THROW(change.Redo(), std::runtime_error);
    // The temporary file is removed whatever the load did.
    EXPECT_EQ(target.mJournal.back(), "remove");
}

class NullPathLoader : public WrapperLib::IPresetPathLoader
{
public:
    bool LoadPresetFromPath(int, int, const std::string&, int, bool) override { return true; }
};

TEST(PresetUndoTemporaryFiles, EachInstanceRemovesOnlyItsOwnFolder)
{
    TempFolder root;
    JuceQuorvelLib::IPresetManager manager;
    NullPathLoader loader;
    WrapperLib::PresetManagerUndoTarget first(manager, &loader, root.Path());
    WrapperLib::PresetManagerUndoTarget second(manager, &loader, root.Path());
    ASSERT_NE(first.GetTemporaryFolder(), second.GetTemporaryFolder());

    PresetData preset = Named("State");
    preset.mParameters["Volume"] = 0.25f;
    const std::string a = first.WriteTemporaryPresetFile(preset);
    const std::string b = second.WriteTemporaryPresetFile(preset);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    PresetData back;
    ASSERT_TRUE(JuceQuorvelLib::ReadPresetFile(a, back, 0));
    EXPECT_EQ(back.mParameters.at("Volume"), 0.25f);

    first.RemoveTemporaryPresetFiles();
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    // Files of no instance beside them are never touched.
    const auto other = root.WriteText("keep.pref", "x");
    second.RemoveTemporaryPresetFiles();
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(PresetUndoTemporaryFiles, WithoutABrowserNothingCanBeReplayed)
{
    JuceQuorvelLib::IPresetManager manager;
    TempFolder root;
    WrapperLib::PresetManagerUndoTarget target(manager, nullptr, root.Path());
    EXPECT_FALSE(target.HasBrowserController());
    EXPECT_THROW(target.LoadPresetFromPath(0, 0, "x", 3, true), std::runtime_error);
}

} // namespace
} // namespace Quorvel::test
