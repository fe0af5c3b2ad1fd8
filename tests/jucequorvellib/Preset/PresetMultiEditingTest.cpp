// Multi-part editing of the current preset: the shape changes, the part copy with its loading
// state, and the checks that keep a malformed preset from being read past its ends.
#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"

#include "PresetFixtures.h"
#include "PresetLogCapture.h"
#include "TreeBrowser.h"
#include "support/TempFolder.h"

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

// An undo system that writes every call into the manager's journal.
class JournalUndo : public IUndoSystem
{
public:
    explicit JournalUndo(std::vector<std::string>& journal) : mJournal(journal) {}
    void BeginTransaction(const std::string& name, bool flag) override
    {
        mOpen = true;
        mJournal.push_back("begin " + name + (flag ? " true" : " false"));
    }
    void EndTransaction(bool flag) override
    {
        mOpen = false;
        mJournal.push_back(std::string("end ") + (flag ? "true" : "false"));
    }
    bool IsTransactionOpen() const override { return mOpen; }
    // The rest of the history is not what these tests look at.
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int GetCurrentTransactionNumber() const override { return 0; }
    int GetNumberOfTransactions() const override { return 0; }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsUpdating() const override { return false; }
    void Clear() override {}
    void SetCurrentTransactionNumber(unsigned) override {}
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void RestartMergeWindow() override {}
    bool HasPendingTransactionName() const override { return false; }
    bool WillStartNewTransaction() const override { return false; }
    void SetReverseUndoOrder(bool) override {}
    bool mOpen = false;

private:
    std::vector<std::string>& mJournal;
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
    void SetPresetLoadingState(bool loading, int) override
    {
        mLoadingStates.push_back(loading);
        mJournal.push_back(loading ? "loading on" : "loading off");
    }
    IUndoSystem* GetUndoSystem() const override { return mHasUndo ? &mUndo : nullptr; }
    void BeginPresetUndoableChange(unsigned slot) override { mJournal.push_back("preset begin " + std::to_string(slot)); }
    void EndPresetUndoableChange() override { mJournal.push_back("preset end"); }
    RecordingWrapper* mWrapper;
    std::vector<bool> mLoadingStates;
    std::vector<std::string> mJournal;
    mutable JournalUndo mUndo{mJournal};
    bool mHasUndo = false;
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

// ---- undo ----------------------------------------------------------------------------------------------

TEST_F(PresetMultiEditing, ConvertingToMultiIsOneUndoStepOpenedOnlyWhenNoneIsOpen)
{
    mManager.mHasUndo = true;
    mManager.SetCurrentPreset(HostMulti(7, 79), "p", 0);
    mManager.SetActiveSlot(1);
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_EQ(mManager.mJournal, (std::vector<std::string>{"preset begin 0", "begin Convert to Multi true",
                                                           "loading on", "loading off", "preset end", "end true"}));

    mManager.mJournal.clear();
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_TRUE(mManager.mJournal.empty()) << "already a multi: no transaction";

    mManager.ConvertCurrentEditedPresetFromMultiToSingle();
    mManager.mUndo.mOpen = true; // the caller's own transaction holds the change
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    EXPECT_TRUE(mManager.mJournal.empty());
}

TEST_F(PresetMultiEditing, AThrowingCopyStillClosesTheUndoStep)
{
    mManager.mHasUndo = true;
    mManager.SetCurrentPreset(HostMulti(7, 79), "p", 0);
    mManager.SetActiveSlot(1);
    mManager.mWrapper->mThrowAtContext = 2;
    EXPECT_THROW(mManager.ConvertCurrentEditedPresetFromSingleToMulti(true), std::runtime_error);
    ASSERT_FALSE(mManager.mJournal.empty());
    EXPECT_EQ(mManager.mJournal.back(), "end true");
    EXPECT_FALSE(mManager.mUndo.IsTransactionOpen());
}

TEST_F(PresetMultiEditing, LoadingAPartIsOneNamedUndoStepAndFillsThePartList)
{
    Quorvel::test::TempFolder folder;
    mManager.SetPresetBrowserController(std::make_unique<PresetTestSupport::TreeBrowser>(folder.Path()));
    PresetData source = PresetTestSupport::SinglePreset(7, "Organ");
    ASSERT_TRUE(WritePresetFile(folder.Path() / "Keys/Organ", source));

    mManager.mHasUndo = true;
    mManager.SetCurrentPreset(HostMulti(7, 79), "p", 0);
    mManager.SetActiveSlot(1);
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    mManager.mJournal.clear();
    mManager.LoadPresetIntoPart(source.mId, -1, 1);

    EXPECT_EQ(mManager.mJournal,
              (std::vector<std::string>{"begin Single 2 Load : Organ true", "loading on", "loading off", "end false"}));
    ASSERT_FALSE(mManager.mWrapper->mLoaded.empty());
    for (const unsigned id : mManager.mWrapper->mLoaded)
        EXPECT_EQ(id / 10 % 2, 1u) << id << " is not a part-1 parameter of slot 1";
    ASSERT_EQ(mManager.GetCurrentPreset().mNestedSlotIds[0].size(), 2u);
    EXPECT_EQ(mManager.GetCurrentPreset().mNestedSlotIds[0][1].mName, "Organ");

    mManager.mJournal.clear();
    mManager.LoadPresetIntoPart(PresetTestSupport::SinglePreset(7, "Missing").mId, -1, 1);
    EXPECT_EQ(mManager.mJournal, (std::vector<std::string>{"begin Single 2 Load : Missing true", "loading on",
                                                           "loading off", "end false"}))
        << "an unreadable source leaves an empty step";
    EXPECT_EQ(mManager.GetCurrentPreset().mNestedSlotIds[0][1].mName, "Organ");
}

} // namespace
