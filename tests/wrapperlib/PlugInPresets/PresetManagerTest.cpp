#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "support/ParamNames.h"
#include "tests/wrapperlib/PlugInPresets/PresetLoadFixture.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib::test {
namespace {

using JuceQuorvelLib::PresetDataId;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PresetManagerWithoutController, AnswersNeutrally)
{
    Quorvel::test::TempFolder folder;
    PresetManager manager(nullptr, folder.Path().string());
    EXPECT_FALSE(manager.IsEngineTransitionActive());
    EXPECT_FALSE(manager.IsPresetLoading());
    EXPECT_FALSE(manager.IsRestoringHostState());
    EXPECT_EQ(manager.GetSlotInstrumentName(1), JuceQuorvelLib::GetInstrumentName(92, true));
    EXPECT_EQ(manager.GetCurrentStateAsPreset().mId.mName, "");
    EXPECT_EQ(manager.GetParamDisplayTexts(0, "Gain", 0.5f, {1, 0, 0}),
              (std::pair<std::string, std::string>{"Gain", "0.500000"}));
    EXPECT_FALSE(manager.FindParameterDescriptor("Gain").has_value());
    EXPECT_EQ(manager.GetCurrentPreset().mId.mInstrumentId, 92u);
    // Without a controller a load has nothing to apply to: it is abandoned, not failed.
    JuceQuorvelLib::PresetData preset;
    EXPECT_TRUE(manager.Load(preset, PresetLoadRequest()));
}

// ---- Tool-mode markers -----------------------------------------------------------------------------

struct MarkerCase
{
    const char* mName;
    const char* mSoundDesign; // null: no file
    bool mValidatorFile;
    bool mMarker;
    bool mSoundDesignOn;
    bool mValidatorOn;
};

class PresetManagerMarkers : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(PresetManagerMarkers, AreReadAtConstruction)
{
    const MarkerCase& c = GetParam();
    Quorvel::test::TempFolder folder;
    if (c.mSoundDesign != nullptr)
        folder.WriteText("sounddesignmode.txt", c.mSoundDesign);
    if (c.mValidatorFile)
        folder.WriteText("validatormode.txt", "");
    FakePresetController controller;
    PresetManager manager(&controller, folder.Path().string());
    EXPECT_EQ(manager.HasSoundDesignMarker(), c.mMarker);
    EXPECT_EQ(manager.IsSoundDesignModeOn(), c.mSoundDesignOn);
    EXPECT_EQ(manager.IsValidatorModeOn(), c.mValidatorOn);
}

INSTANTIATE_TEST_SUITE_P(Markers, PresetManagerMarkers,
                         ::testing::Values(MarkerCase{"None", nullptr, false, false, false, false},
                                           MarkerCase{"SoundDesignOne", "1", false, true, true, false},
                                           MarkerCase{"SoundDesignAnyButZero", "x", false, true, true, false},
                                           MarkerCase{"SoundDesignZero", "0", false, true, false, false},
                                           MarkerCase{"SoundDesignEmptyCountsAsOn", "", false, true, true, false},
                                           MarkerCase{"ValidatorAlone", nullptr, true, false, false, true},
                                           MarkerCase{"SoundDesignHidesValidator", "1", true, true, true, false}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(PresetManagerMarkerFile, SoundDesignModeIsWrittenAsOneDigit)
{
    Quorvel::test::TempFolder folder;
    folder.WriteText("sounddesignmode.txt", "1 and more");
    FakePresetController controller;
    PresetManager manager(&controller, folder.Path().string());
    manager.SetSoundDesignMode(false);
    EXPECT_FALSE(manager.IsSoundDesignModeOn());
    EXPECT_EQ(ReadText(folder.Path() / "sounddesignmode.txt"), "0");
    manager.SetSoundDesignMode(true);
    EXPECT_EQ(ReadText(folder.Path() / "sounddesignmode.txt"), "1");
    // The marker's presence is what construction found.
    EXPECT_TRUE(manager.HasSoundDesignMarker());
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// ---- Single and multi -----------------------------------------------------------------------------------

class PresetManagerTest : public PresetLoadFixture
{
protected:
    void SetUp() override { MakeManager(); }

    // Makes the current preset a multi of the named parts.
    void MakeCurrentMulti(const std::vector<std::string>& parts)
    {
        JuceQuorvelLib::PresetData preset;
        preset.mId.mName = "Multi";
        preset.mId.mPackName = kBank;
        preset.mId.mInstrumentId = kInstrument;
        preset.mId.mMode = PresetDataId::eMode_Multi;
        for (const auto& name : parts)
        {
            PresetDataId part;
            part.mName = name;
            preset.mSlotIds.push_back(part);
        }
        mManager->SetCurrentPreset(preset, "multi", 0);
    }
};

struct SingleCase
{
    const char* mName;
    std::vector<std::string> mParts;
    std::uint32_t mRemoved;
    std::string mExpected;
};

class TurnMultiToSingle : public PresetManagerTest, public ::testing::WithParamInterface<SingleCase>
{
};

TEST_P(TurnMultiToSingle, KeepsTheRemainingPartsName)
{
    MakeCurrentMulti(GetParam().mParts);
    EXPECT_TRUE(mManager->TurnMultiToSingle(GetParam().mRemoved));
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, GetParam().mExpected);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mMode, PresetDataId::eMode_Single);
    EXPECT_EQ(mLog.Count("Turn Multi to Single By removing slot " + std::to_string(GetParam().mRemoved), CLog::kNotice),
              1u);
}

INSTANTIATE_TEST_SUITE_P(Parts, TurnMultiToSingle,
                         ::testing::Values(SingleCase{"RemoveSecond", {"A", "B"}, 2, "A"},
                                           SingleCase{"RemoveFirst", {"A", "B"}, 1, "B"},
                                           SingleCase{"ThreeParts", {"A", "B", "C"}, 2, "Multi"}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST_F(PresetManagerTest, ConversionsAreRefusedDuringALoad)
{
    MakeCurrentMulti({"A", "B"});
    HoldLoaderThread();
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Held"))));
    ASSERT_TRUE(mGate.WaitForArrivals(1));
    EXPECT_FALSE(mManager->TurnMultiToSingle(2));
    EXPECT_FALSE(mManager->ConvertSingleOnSlot1ToMulti());
    EXPECT_EQ(mLog.Count("Cannot come back to single during a preset load", CLog::kWarning), 1u);
    EXPECT_EQ(mLog.Count("Cannot convert to multi during a preset load", CLog::kWarning), 1u);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Multi");
    mGate.Open();
    ASSERT_TRUE(Settle());
}

// ---- Parameter texts ----------------------------------------------------------------------------------------

struct TextCase
{
    const char* mName;
    std::string mParam;
    float mValue;
    std::string mDisplayName;
    std::string mText;
};

class ParamDisplayTexts : public PresetManagerTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(ParamDisplayTexts, NameTheValueThroughTheSlotsDescriptors)
{
    mController.SetSlotInstrument(1, kSecondInstrument);
    const TextCase& c = GetParam();
    EXPECT_EQ(mManager->GetParamDisplayTexts(1, c.mParam, c.mValue, {2, 1, 0}),
              (std::pair<std::string, std::string>{c.mDisplayName, c.mText}));
}

INSTANTIATE_TEST_SUITE_P(Texts, ParamDisplayTexts,
                         ::testing::Values(TextCase{"LastItem", "Shape", 1.0f, "Shape display", "Z"},
                                           TextCase{"FirstItem", "Shape", 0.0f, "Shape display", "W"},
                                           TextCase{"ThirdItem", "Shape", 0.6f, "Shape display", "Y"},
                                           TextCase{"Mapped", "Depth", 0.5f, "Depth display", "10"},
                                           TextCase{"Unknown", "Nothing", 0.5f, "Nothing", "0.500000"}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST_F(PresetManagerTest, VersionedListsNameValuesOfTheirVersion)
{
    // Mode was A, B, C up to 1.0.5, where it became A, C, B.
    EXPECT_EQ(mManager->GetParamDisplayTexts(0, "Mode", 0.5f, {1, 0, 0}).second, "B");
    EXPECT_EQ(mManager->GetParamDisplayTexts(0, "Mode", 0.5f, {1, 0, 5}).second, "C");
    EXPECT_EQ(mManager->GetParamDisplayName(0, "Mode"), "Mode display");
    EXPECT_EQ(mManager->GetParamDisplayName(0, "Nothing"), "Nothing");
    ASSERT_TRUE(mManager->FindParameterDescriptor("Blob").has_value());
    EXPECT_FALSE(mManager->FindParameterDescriptor("blob").has_value());
}

TEST_F(PresetManagerTest, PresetLoadingIsPublishedThroughItsParameter)
{
    mManager->SetPresetLoading(true, 0);
    EXPECT_TRUE(mController.IsPresetLoading());
    ASSERT_EQ(mController.mSetCalls.size(), 1u);
    EXPECT_EQ(mController.mSetCalls[0].mSource, 2);
    EXPECT_EQ(mController.mSetCalls[0].mId, Internal(kPresetLoading));
    EXPECT_FLOAT_EQ(mController.mSetCalls[0].mValue.GetFloat(), 1.0f);
    EXPECT_EQ(mLog.Count("[Controller] set param PresetLoading to 1", CLog::kNotice), 1u);
    mManager->SetPresetLoading(false, 0);
    EXPECT_FALSE(mController.IsPresetLoading());
    EXPECT_TRUE(mController.Happened("undo begin"));
    EXPECT_TRUE(mController.Happened("undo end"));
    // Slot 1 and host-state restores leave the parameter alone.
    mController.ClearEvents();
    mManager->SetPresetLoading(true, 1);
    mController.mRestoring = true;
    mManager->SetPresetLoading(true, 0);
    EXPECT_TRUE(mController.mSetCalls.empty());
}

TEST_F(PresetManagerTest, ItsOwnPresetStepsGoToTheControllersUndoHistory)
{
    EXPECT_EQ(mManager->GetUndoSystem(), nullptr);
    mManager->BeginPresetUndoableChange(0);
    EXPECT_TRUE(mController.Happened("undo begin"));
    mManager->EndPresetUndoableChange();
    EXPECT_TRUE(mController.Happened("undo end"));
}

TEST_F(PresetManagerTest, WellKnownParametersAreSetWithThePresetSource)
{
    mManager->SetMapControllerTab(0.75f);
    EXPECT_FLOAT_EQ(mManager->GetMapControllerTab(), 0.75f);
    mManager->UpdatePresetModeParam(0);
    ASSERT_EQ(mController.mSetCalls.size(), 2u);
    EXPECT_EQ(mController.mSetCalls[1].mId, Internal(kPresetMode));
    EXPECT_FLOAT_EQ(mController.mSetCalls[1].mValue.GetFloat(), 0.0f);
    // A parameter the instrument lacks is a no-op.
    mManager->StopUrlAudioPreview();
    EXPECT_EQ(mController.mSetCalls.size(), 2u);
    // Position 2.7 among five items.
    mManager->SetHardwareFilterDisplay(2.7f);
    ASSERT_EQ(mController.mSetCalls.size(), 3u);
    EXPECT_EQ(mController.mSetCalls[2].mId, Internal(kFilterDisplay));
    EXPECT_FLOAT_EQ(mController.mSetCalls[2].mValue.GetFloat(), 0.5f);
}

TEST_F(PresetManagerTest, ConvertingTheEditedPresetToAMultiPublishesThePresetMode)
{
    mManager->ConvertCurrentEditedPresetFromSingleToMulti(false);
    ASSERT_FALSE(mController.mSetCalls.empty());
    EXPECT_EQ(mController.mSetCalls.back().mId, Internal(kPresetMode));
    EXPECT_FLOAT_EQ(mController.mSetCalls.back().mValue.GetFloat(), 1.0f);
}

} // namespace
} // namespace Quorvel::WrapperLib::test
