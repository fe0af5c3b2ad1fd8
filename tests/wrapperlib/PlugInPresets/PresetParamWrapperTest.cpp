#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"

#include "support/ParamNames.h"
#include "tests/wrapperlib/PlugInPresets/FakePresetController.h"
#include "tests/wrapperlib/PlugInPresets/PresetLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Quorvel::WrapperLib::test {
namespace {

using JuceQuorvelLib::PresetData;

class PresetParamWrapperTest : public ::testing::Test
{
protected:
    static PresetData MakePreset(const std::string& version = "1.0.5.6366")
    {
        PresetData preset;
        preset.mId.mName = "P";
        preset.mId.mPackName = "B";
        preset.mId.mInstrumentId = kInstrument;
        preset.mId.mVersion = version;
        return preset;
    }
    float Value(std::uint32_t id, int set = kCurrentParamSet) { return mController.Param(id, set).GetValue().GetFloat(); }
    void SetValue(std::uint32_t id, float value) { mController.Param(id).GetValue() = ParamValue(value); }

    PresetLogCapture mLog;
    FakePresetController mController;
    PresetParamWrapper mWrapper{nullptr, &mController};
};

// ---- Selections --------------------------------------------------------------------------------------

struct SelectionCase
{
    const char* mName;
    std::function<void(PresetParamWrapper&)> mSelect;
    std::uint32_t mMask;
    int mMode;
    // Host-visible indexes of slot 0 that the selection lists (resetonload ones always).
    std::vector<std::uint32_t> mHostParams;
};

class WrapperSelection : public PresetParamWrapperTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(WrapperSelection, SetsFilterAndModeAndListsWhatPassesOrResets)
{
    const SelectionCase& c = GetParam();
    c.mSelect(mWrapper);
    EXPECT_EQ(mWrapper.GetFilterMask(), c.mMask);
    EXPECT_EQ(mWrapper.GetApplyMode(), c.mMode);
    std::vector<std::uint32_t> listed;
    for (const std::uint32_t id : mWrapper.GetParamIds(0, kCurrentParamSet))
        if (!IsInternalParamId(id))
            listed.push_back(id);
    EXPECT_EQ(listed, c.mHostParams);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, WrapperSelection,
    ::testing::Values(
        SelectionCase{"State", [](PresetParamWrapper& w) { w.SelectStateParams(); }, 0x1, 1,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kStateOnly, kMacro, kDrive}},
        SelectionCase{"PresetLoad", [](PresetParamWrapper& w) { w.SelectPresetParamsForLoad(); }, 0x2, 4,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kMacro, kDrive}},
        SelectionCase{"PresetSave", [](PresetParamWrapper& w) { w.SelectPresetParamsForSave(); }, 0x2, 4,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kMacro, kDrive}},
        SelectionCase{"Live", [](PresetParamWrapper& w) { w.SelectPresetParamsLive(); }, 0x2, 2,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kMacro, kDrive}},
        SelectionCase{"MidiAssignable", [](PresetParamWrapper& w) { w.SelectMidiAssignableParams(); }, 0x10000, 2,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kDrive}},
        SelectionCase{"Cleared", [](PresetParamWrapper& w) { w.ClearFilter(); }, 0, 4,
                      {kGain, kMode, kMode2, kReset, kOptSave, kOptLoad, kStateOnly, kMacro, kDrive}}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(PresetParamWrapperTest, ListsInternalThenHostIdsSlotBySlot)
{
    mController.SetSlotInstrument(2, kSecondInstrument);
    const std::vector<std::uint32_t> ids = mWrapper.GetParamIds(0, kCurrentParamSet);
    const std::vector<std::uint32_t> slot2{2 * kSlotIdStride, 2 * kSlotIdStride + 1, 2 * kSlotIdStride + 2};
    ASSERT_EQ(ids.size(), std::size_t{kInternalCount} + std::size_t{kHostCount} + slot2.size());
    for (std::uint32_t k = 0; k < kInternalCount; ++k)
        EXPECT_EQ(ids[k], Internal(k));
    for (std::uint32_t k = 0; k < kHostCount; ++k)
        EXPECT_EQ(ids[kInternalCount + k], k);
    EXPECT_EQ(std::vector<std::uint32_t>(ids.end() - 3, ids.end()), slot2);
    EXPECT_EQ(mWrapper.GetParamIds(2, kCurrentParamSet), slot2);
}

TEST_F(PresetParamWrapperTest, StripRemovesWhatTheFilterLeavesOutAndNothingWhenCleared)
{
    PresetData preset = MakePreset();
    preset.mParameters = {{"Gain", 0.1f}, {"StateOnly", 0.2f}};
    mWrapper.ClearFilter();
    mWrapper.StripUnselectedParams(preset, 0, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.size(), 2u);
    mWrapper.SelectPresetParamsForSave();
    mWrapper.StripUnselectedParams(preset, 0, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.count("StateOnly"), 0u);
    EXPECT_EQ(preset.mParameters.count("Gain"), 1u);
}

// ---- Applying -------------------------------------------------------------------------------------------

TEST_F(PresetParamWrapperTest, ResetOnLoadTakesItsResetValueAndIsNeverStored)
{
    PresetData preset = MakePreset();
    preset.mParameters["Reset"] = 0.9f;
    mWrapper.SelectPresetParamsForLoad();
    EXPECT_TRUE(mWrapper.ConvertAndApplyPreset(preset, 0, kCurrentParamSet));
    EXPECT_FLOAT_EQ(Value(kReset), 0.25f);

    mWrapper.SelectPresetParamsForSave();
    mWrapper.StoreParam(preset, kReset, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.count("Reset"), 0u);
}

TEST_F(PresetParamWrapperTest, OptimizeSaveLeavesDefaultsOutAndLoadingAppliesTheDefault)
{
    PresetData preset = MakePreset();
    mWrapper.SelectPresetParamsForSave();
    mWrapper.StoreParam(preset, kOptSave, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.count("OptSave"), 0u);
    SetValue(kOptSave, 0.4f);
    mWrapper.StoreParam(preset, kOptSave, kCurrentParamSet);
    EXPECT_FLOAT_EQ(preset.mParameters.at("OptSave"), 0.4f);

    PresetData defaults = MakePreset();
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ConvertAndApplyPreset(defaults, 0, kCurrentParamSet);
    EXPECT_FLOAT_EQ(Value(kOptSave), 0.3f);
}

TEST_F(PresetParamWrapperTest, OptimizeLoadSkipsAValueTheParameterAlreadyHolds)
{
    PresetData preset = MakePreset();
    preset.mParameters["OptLoad"] = 0.6f;
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ApplyParam(preset, kOptLoad, kCurrentParamSet);
    EXPECT_EQ(mController.Param(kOptLoad).mApplied, 0);
    preset.mParameters["OptLoad"] = 0.7f;
    mWrapper.ApplyParam(preset, kOptLoad, kCurrentParamSet);
    EXPECT_EQ(mController.Param(kOptLoad).mApplied, 1);
    EXPECT_FLOAT_EQ(Value(kOptLoad), 0.7f);
    // The incoming set is always written.
    preset.mParameters["OptLoad"] = 0.6f;
    mWrapper.ApplyParam(preset, kOptLoad, kIncomingParamSet);
    EXPECT_EQ(mController.Param(kOptLoad, kIncomingParamSet).mApplied, 1);
}

TEST_F(PresetParamWrapperTest, ModesApplyDirectlyOrThroughTheControllerSetter)
{
    PresetData preset = MakePreset();
    preset.mParameters["Gain"] = 0.8f;
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ApplyParam(preset, kGain, kCurrentParamSet);
    EXPECT_EQ(mController.Param(kGain).mLastSource, 4);
    EXPECT_TRUE(mController.Param(kGain).IsChangePending());
    EXPECT_TRUE(mController.mSetCalls.empty());

    preset.mParameters["Gain"] = 0.2f;
    mWrapper.SelectPresetParamsLive();
    mWrapper.ApplyParam(preset, kGain, kCurrentParamSet);
    ASSERT_EQ(mController.mSetCalls.size(), 1u);
    EXPECT_EQ(mController.mSetCalls[0].mSource, 2);
    EXPECT_EQ(mController.mSetCalls[0].mId, kGain);
    EXPECT_FLOAT_EQ(mController.mSetCalls[0].mValue.GetFloat(), 0.2f);
}

TEST_F(PresetParamWrapperTest, LoadsIntoTheIncomingSetWithoutTouchingTheCurrentOne)
{
    PresetData preset = MakePreset();
    preset.mParameters["Gain"] = 0.9f;
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ConvertAndApplyPreset(preset, 0, kIncomingParamSet);
    EXPECT_FLOAT_EQ(Value(kGain, kIncomingParamSet), 0.9f);
    EXPECT_FLOAT_EQ(Value(kGain), 0.5f);
}

TEST_F(PresetParamWrapperTest, ClearedFilterConvertsButAppliesNothing)
{
    PresetData preset = MakePreset("");
    preset.mParameters["Gain"] = 0.9f;
    mWrapper.ClearFilter();
    EXPECT_TRUE(mWrapper.ConvertAndApplyPreset(preset, 0, kCurrentParamSet));
    EXPECT_FLOAT_EQ(Value(kGain), 0.5f);
    EXPECT_EQ(preset.mId.mVersion, "1.0.5.6366");
}

TEST_F(PresetParamWrapperTest, MacroDependentValuesAreStoredOnlyAfterMappingEdits)
{
    PresetData preset = MakePreset();
    preset.mParameters["Macro"] = 0.5f;
    mWrapper.SelectPresetParamsForSave();
    mWrapper.StoreParam(preset, kMacro, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.count("Macro"), 0u);
    mController.mMappingChanged = true;
    mWrapper.StoreParam(preset, kMacro, kCurrentParamSet);
    EXPECT_EQ(preset.mParameters.count("Macro"), 1u);
}

TEST_F(PresetParamWrapperTest, PartSlotsUseSlotQualifiedKeys)
{
    mController.SetSlotInstrument(1, kSecondInstrument);
    PresetData preset = MakePreset();
    mController.Param(kSlotIdStride).GetValue() = ParamValue(0.125f);
    mWrapper.SelectPresetParamsForSave();
    mWrapper.StoreParam(preset, kSlotIdStride, kCurrentParamSet);
    EXPECT_FLOAT_EQ(preset.mParameters.at("_Slot1_Level"), 0.125f);
}

// ---- Data sizes ------------------------------------------------------------------------------------------

struct DataCase
{
    const char* mName;
    std::uint32_t mParam;
    std::string mStored;
    std::string mApplied;
    std::string mMessage; // empty: none
    int mLevel;
};

class WrapperDataSize : public PresetParamWrapperTest, public ::testing::WithParamInterface<DataCase>
{
};

TEST_P(WrapperDataSize, CutsOrPadsToTheDescriptorsSize)
{
    const DataCase& c = GetParam();
    PresetData preset = MakePreset();
    const std::string key = c.mParam == kBlob ? "Blob" : "VarBlob";
    preset.mData[key] = c.mStored;
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ApplyParam(preset, Internal(c.mParam), kCurrentParamSet);
    const ParamValue& value = mController.Param(Internal(c.mParam)).GetValue();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize()), c.mApplied);
    if (c.mMessage.empty())
        EXPECT_EQ(mLog.Count(key + " in preset"), 0u);
    else
        EXPECT_EQ(mLog.Count(c.mMessage, c.mLevel), 1u) << c.mMessage;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WrapperDataSize,
    ::testing::Values(
        DataCase{"TooLong", kBlob, "ABCDEFGHIJKL", "ABCDEFGH",
                 "Data size too big for parameter Blob in preset: P, in bank: B, expected:8, received: 12",
                 CLog::kError},
        DataCase{"TooShort", kBlob, "ABCD", std::string("ABCD\0\0\0\0", 8),
                 "Unexpected data size for parameter Blob in preset: P, in bank: B, expected:8, received: 4",
                 CLog::kWarning},
        DataCase{"Empty", kBlob, "", std::string(8, '\0'), "", 0},
        DataCase{"Exact", kBlob, "12345678", "12345678", "", 0},
        DataCase{"VariableSize", kVarBlob, "ABCDEFGHIJKL", "ABCDEFGHIJKL", "", 0}),
    [](const auto& info) { return std::string(info.param.mName); });

// ---- Version conversion -------------------------------------------------------------------------------------

struct VersionCase
{
    const char* mName;
    std::uint32_t mParam;
    const char* mKey;
    std::string mVersion;
    float mStored;
    float mExpected;
    std::string mMessage; // empty: none
};

class WrapperVersionConversion : public PresetParamWrapperTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(WrapperVersionConversion, ConvertsStoredValuesToTheNewestDescription)
{
    const VersionCase& c = GetParam();
    PresetData preset = MakePreset(c.mVersion);
    preset.mParameters[c.mKey] = c.mStored;
    mWrapper.ConvertStoredValue(preset, c.mParam, kCurrentParamSet);
    EXPECT_NEAR(preset.mParameters.at(c.mKey), c.mExpected, 1e-6f);
    if (c.mMessage.empty())
        EXPECT_EQ(mLog.Count("Preset ["), 0u);
    else
        EXPECT_EQ(mLog.Count(c.mMessage, CLog::kError), 1u) << c.mMessage;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WrapperVersionConversion,
    ::testing::Values(
        // B of A, B, C at 1.0.0 is index 2 of the newest A, C, B.
        VersionCase{"ListItemMoved", kMode, "Mode", "1.0.0", 0.5f, 1.0f, ""},
        VersionCase{"ListItemGone", kMode2, "Mode2", "1.0.0", 0.5f, 0.0f,
                    "This preset [P] Had value [B] for parameter [Mode2] which does not exist anymore."},
        // "1.0.5.6366" compares as 1.0.5: C stays C.
        VersionCase{"BuildNumberIgnored", kMode, "Mode", "1.0.5.6366", 0.5f, 0.5f, ""},
        VersionCase{"OlderThanEveryEntry", kMode, "Mode", "0.9.0", 0.5f, 0.5f,
                    "Preset [P] was saved with version '0.9.0', which is not found in versionned descriptor for param "
                    "Mode"},
        // 5 of 0-10 is a quarter of 0-20.
        VersionCase{"RangeWidened", kDrive, "Drive", "1.0.0", 0.5f, 0.25f, ""}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(PresetParamWrapperTest, ConvertAndApplyConvertsBeforeApplying)
{
    PresetData preset = MakePreset("1.0.0");
    preset.mParameters["Mode"] = 0.5f;
    mWrapper.SelectPresetParamsForLoad();
    mWrapper.ConvertAndApplyPreset(preset, 0, kCurrentParamSet);
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f);
    EXPECT_EQ(preset.mId.mVersion, "1.0.5.6366");
}

// ---- Texts -----------------------------------------------------------------------------------------------------

TEST_F(PresetParamWrapperTest, TextsComeFromTheDescriptorOrTheFallback)
{
    EXPECT_EQ(mWrapper.GetParamName(kGain), "Gain");
    EXPECT_EQ(mWrapper.GetParamDisplayName(Internal(kBlob)), "Blob display");
    EXPECT_EQ(mWrapper.GetParamSingleId(kGain), -1);
    EXPECT_EQ(mWrapper.GetParamName(3 * kSlotIdStride + 1), "");
    EXPECT_EQ(mLog.Count("out of range param id 3000001. Deduced slot id :3", CLog::kError), 1u);
    EXPECT_EQ(mWrapper.GetParamName(kGlobalParamIdBase + 5), "");
}

TEST_F(PresetParamWrapperTest, VersionTexts)
{
    EXPECT_EQ(mWrapper.GetVersionText(92), "1.0.5.6366");
    EXPECT_EQ(mWrapper.GetVersionText(kSecondInstrument), "2.1.0");
    EXPECT_EQ(mWrapper.GetVersionText(12345), "");
    EXPECT_EQ(ReadSavedVersion("1.0.5.6366"), (std::array<int, 3>{1, 0, 5}));
    EXPECT_EQ(ReadSavedVersion(""), (std::array<int, 3>{0, 0, 0}));
}

} // namespace
} // namespace Quorvel::WrapperLib::test
