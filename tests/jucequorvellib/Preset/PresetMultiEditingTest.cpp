// Multi-part editing of the current preset: the shape changes, the part copy with its loading
// state, and the checks that keep a malformed preset from being read past its ends.
#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::HostMulti;
using PresetTestSupport::PresetLogCapture;

// Two parts of ten parameters each in every slot; records what it is asked to do.
class RecordingWrapper : public BasicPresetParamWrapper
{
public:
    void SetPartLoadContext() override
    {
        if (++mContexts == mThrowAtContext)
            throw std::runtime_error("wrapper gone");
    }
    void LoadParameterFromPreset(const PresetData&, unsigned id, int) override { mLoaded.push_back(id); }
    int GetParameterPart(unsigned id) const override { return static_cast<int>(id % 20 / 10); }
    std::vector<unsigned> GetSlotParameterIds(unsigned slot, int) const override
    {
        std::vector<unsigned> ids;
        for (unsigned k = 0; k < 20; ++k)
            ids.push_back(slot * 1000000 + k);
        return ids;
    }
    int mContexts = 0;
    int mThrowAtContext = -1;
    std::vector<unsigned> mLoaded;
};

class Manager : public IPresetManager
{
public:
    Manager()
    {
        auto wrapper = std::make_unique<RecordingWrapper>();
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    void SetPresetLoadingState(bool loading, int) override { mLoadingStates.push_back(loading); }
    RecordingWrapper* mWrapper;
    std::vector<bool> mLoadingStates;
};

class PresetMultiEditing : public ::testing::Test
{
protected:
    PresetLogCapture mLog;
    Manager mManager;
};

TEST_F(PresetMultiEditing, SingleOnSlotOneToMultiFlagsACompleteTwoPartMulti)
{
    for (const auto& [second, complete] : {std::pair{79u, true}, std::pair{0u, false}})
    {
        PresetData preset = HostMulti(92, second);
        preset.mId.mMode = PresetDataId::eMode_Single;
        mManager.SetCurrentPreset(preset, "p", 0);
        EXPECT_TRUE(mManager.ConvertSingleOnSlot1ToMulti());
        EXPECT_EQ(mManager.GetCurrentPreset().mId.mMode, PresetDataId::eMode_Multi);
        EXPECT_EQ(mManager.GetCurrentPreset().mId.mIsTwoPartMulti, complete) << second;
        EXPECT_TRUE(mManager.IsCurrentPresetModified());
    }
}

TEST_F(PresetMultiEditing, RemovingASlotNamesThePresetAfterTheSlotThatStays)
{
    struct Case
    {
        unsigned mSlot;
        size_t mRecords;
        const char* mName;
    };
    for (const Case& c : {Case{2, 2, "Left"}, Case{1, 2, "Right"}, Case{1, 3, "Split"}})
    {
        PresetData preset = HostMulti();
        preset.mSlotIds.resize(c.mRecords, preset.mSlotIds[0]);
        mManager.SetCurrentPreset(preset, "p", 0);
        mManager.ConvertMultiToSingleByRemovingSlot(c.mSlot);
        EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, c.mName) << c.mSlot << "/" << c.mRecords;
        EXPECT_EQ(mManager.GetCurrentPreset().mId.mMode, PresetDataId::eMode_Single);
    }
}

TEST_F(PresetMultiEditing, ActiveSlotBecomesAMultiOfItsInstrumentsParts)
{
    PresetData preset = HostMulti();
    preset.mSlotIds[0].mInstrumentId = 13;
    mManager.SetCurrentPreset(preset, "p", 0);
    mManager.SetActiveSlot(1);
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    const PresetData& current = mManager.GetCurrentPreset();
    ASSERT_EQ(current.mNestedSlotIds[0].size(), 12u);
    EXPECT_EQ(current.mNestedSlotIds[0][11].mName, "Left");
    EXPECT_EQ(current.mSlotIds[0].mMode, PresetDataId::eMode_Multi);

    mManager.ConvertCurrentEditedPresetFromMultiToSingle();
    EXPECT_EQ(mManager.GetCurrentPreset().mSlotIds[0].mMode, PresetDataId::eMode_Single);
    EXPECT_EQ(mManager.GetCurrentPreset().mNestedSlotIds[0].size(), 12u) << "the part list stays";
}

TEST_F(PresetMultiEditing, MissingPartListsAreTreatedAsEmpty)
{
    PresetData preset = HostMulti();
    preset.mNestedSlotIds.clear();
    mManager.SetCurrentPreset(preset, "p", 0);
    mManager.SetActiveSlot(2);
    EXPECT_NO_THROW(mManager.ConvertCurrentEditedPresetFromSingleToMulti(false));
    EXPECT_EQ(mManager.GetCurrentPreset().mSlotIds[1].mMode, PresetDataId::eMode_Multi);
}

TEST_F(PresetMultiEditing, CopyingTheFirstPartLoadsOnlyTheOtherPartsParameters)
{
    PresetData preset = HostMulti(7, 79); // instrument 7 has two parts
    mManager.SetCurrentPreset(preset, "p", 0);
    mManager.SetActiveSlot(1);
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_EQ(mManager.mLoadingStates, (std::vector<bool>{true, false}));
    ASSERT_FALSE(mManager.mWrapper->mLoaded.empty());
    for (const unsigned id : mManager.mWrapper->mLoaded)
        EXPECT_EQ(id / 10 % 2, 1u) << id << " is not a part-1 parameter of slot 1";
}

TEST_F(PresetMultiEditing, TheLoadingStateIsSwitchedOffWhenTheCopyThrows)
{
    mManager.SetCurrentPreset(HostMulti(7, 79), "p", 0);
    mManager.SetActiveSlot(1);
    mManager.mWrapper->mThrowAtContext = 2; // inside the part copy
    EXPECT_THROW(mManager.ConvertCurrentEditedPresetFromSingleToMulti(true), std::runtime_error);
    EXPECT_EQ(mManager.mLoadingStates, (std::vector<bool>{true, false}));
}

TEST_F(PresetMultiEditing, LoadingAPartWithoutABrowserChangesNothing)
{
    mManager.SetCurrentPreset(HostMulti(), "p", 0);
    mManager.SetActiveSlot(1);
    mManager.LoadPresetIntoPart(HostMulti().mSlotIds[1], -1, 0);
    EXPECT_TRUE(mManager.mWrapper->mLoaded.empty());
    EXPECT_EQ(mManager.mLoadingStates, (std::vector<bool>{true, false}));
}

TEST_F(PresetMultiEditing, ASlotRecordWithoutAPackAppliesNothing)
{
    RecordingWrapper wrapper;
    PresetData preset = HostMulti();
    preset.mSlotIds[0].mPackName.clear();
    wrapper.ApplyPresetToSlot(preset, 1, 0);
    EXPECT_TRUE(wrapper.mLoaded.empty());
    preset.mSlotIds[0].mPackName = "Keys";
    wrapper.ApplyPresetToSlot(preset, 1, 0);
    EXPECT_EQ(wrapper.mLoaded.size(), 20u);
}

} // namespace
