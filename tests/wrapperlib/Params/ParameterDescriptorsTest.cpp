#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CException.h"
#include "basictools/LogCapture.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Quorvel::WrapperLib {
namespace {

using Target = ParameterDescriptors::Target;

ParamDescriptor Named(const std::string& name, std::uint64_t flags = ParamFlags::kDefault)
{
    ParamDescriptor d;
    d.mName = name;
    d.mFlags = flags;
    return d;
}

bool Contains(const std::vector<ParameterDescriptors::IdDescriptor>& list, std::uint32_t id)
{
    return std::any_of(list.begin(), list.end(), [id](const auto& entry) { return entry.first == id; });
}

TEST(ParamIds, DecodeSlotAndLocalId)
{
    EXPECT_EQ(GetSlotFromParamId(2000007u), 2u);
    EXPECT_EQ(GetLocalParamId(2000007u), 7u);
    const std::uint32_t internal = kInternalParamBit | 1000003u;
    EXPECT_EQ(GetSlotFromParamId(internal), 1u);
    EXPECT_EQ(GetLocalParamId(internal), kInternalParamBit | 3u);
    EXPECT_EQ(GetSlotFromParamId(4000000u), 4u);
}

TEST(ParameterDescriptors, LookupByLocalIdIsRangeChecked)
{
    test::LogCapture log;
    ParameterDescriptors d;
    for (int i = 0; i < 5; ++i)
        d.AppendDescriptor(Target::kInternal, Named("i" + std::to_string(i)));
    d.AppendDescriptor(Target::kVst, Named("v0"));

    EXPECT_EQ(d.GetDescriptor(0x80000004u).mName, "i4");
    EXPECT_EQ(d.GetDescriptor(0).mName, "v0");
    EXPECT_EQ(&d.GetDescriptor(0x80000005u), &d.GetInvalidDescriptor());
    EXPECT_EQ(log.Matching("out of range internal param idx ").size(), 1u);
    EXPECT_EQ(log.Matching("[LOG] ## mInternalParamDescriptors.size() = 5").size(), 1u);
    EXPECT_EQ(&d.GetDescriptor(1), &d.GetInvalidDescriptor());
    EXPECT_EQ(log.Matching("out of range vst param id ").size(), 1u);

    EXPECT_EQ(d.GetDescriptorForQuorvelMandatoryParameter(0x80000004u).mName, "i4");
    try {
        d.GetDescriptorForQuorvelMandatoryParameter(7);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("GetDescriptorForQuorvelMandatoryParameter"), std::string::npos);
    }
}

TEST(ParameterDescriptors, DuplicatesThrowAndAddNothing)
{
    ParameterDescriptors d;
    d.AppendDescriptor(Target::kVst, Named("Gain", ParamFlags::kSavedInPrefFile));
    try {
        d.AppendDescriptor(Target::kInternal, Named("Gain", ParamFlags::kSavedInPrefFile));
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Gain: duplicate parameter name.", 0), 0u);
    }
    EXPECT_EQ(d.GetVstParamCount(), 1u);
    EXPECT_EQ(d.GetInternalParamCount(), 0u);
    EXPECT_EQ(d.mPrefFileParams.size(), 1u);
    EXPECT_EQ(d.FindParamIdByName("Gain"), 0u);

    d.AddCustomMapping("curve", {0.0f, 1.0f});
    try {
        d.AddCustomMapping("curve", {2.0f});
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Custom mapping 'curve' already defined", 0), 0u);
    }
    EXPECT_EQ(d.FindCustomMapping("curve")->size(), 2u);
}

// Where a descriptor lands in the member lists, by its flags, default value and target.
struct ListCase
{
    const char* label;
    Target target;
    std::uint64_t flags;
    bool dataDefault;
    bool transmitted;
    bool inState;
    bool inPreset;
    bool stateOnly;
    bool unsaved;
};

class DescriptorLists : public testing::TestWithParam<ListCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Flags, DescriptorLists,
    testing::Values(
        ListCase{"data state+preset", Target::kInternal, ParamFlags::kSavedInState | ParamFlags::kSavedInPreset, true,
                 true, true, true, false, false},
        ListCase{"data ignored on load", Target::kInternal,
                 ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kIgnoreOnLoad, true, true, false,
                 false, false, false},
        ListCase{"sample path ignored on load", Target::kInternal,
                 ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kIgnoreOnLoad |
                     ParamFlags::kAudioSamplePath,
                 true, true, true, true, false, false},
        ListCase{"not transmitted", Target::kInternal, ParamFlags::kSavedInState | ParamFlags::kSavedInPreset, false,
                 false, false, false, false, false},
        ListCase{"state only", Target::kVst, ParamFlags::kSavedInState, false, true, true, false, true, false},
        ListCase{"unsaved", Target::kVst, 0, false, true, false, false, false, true},
        ListCase{"reset on load", Target::kVst, ParamFlags::kResetOnLoad, false, true, false, false, false, false}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST_P(DescriptorLists, SortsTheDescriptor)
{
    const ListCase& c = GetParam();
    ParameterDescriptors d;
    ParamDescriptor p = Named("p", c.flags);
    if (c.dataDefault)
        p.mDefaultValue.StoreBytes(nullptr, 8);
    p.mEngineListener = true;
    if (!c.transmitted)
        p.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    const std::uint32_t id = d.AppendDescriptor(c.target, p);

    const auto& group = c.target == Target::kVst ? d.mVstEngineLists
                        : c.dataDefault          ? d.mInternalDataEngineLists
                                                 : d.mInternalFloatEngineLists;
    const std::uint32_t index = id & kParamIndexMask;
    EXPECT_EQ(Contains(group.mState, index), c.inState);
    EXPECT_EQ(Contains(group.mPreset, index), c.inPreset);
    EXPECT_EQ(Contains(d.mEngineListeners, id), c.transmitted);
    EXPECT_EQ(std::count(d.mStateOnlyIds.begin(), d.mStateOnlyIds.end(), id) == 1, c.stateOnly);
    EXPECT_EQ(std::count(d.mUnsavedIds.begin(), d.mUnsavedIds.end(), id) == 1, c.unsaved);
    // The other group of internal parameters stays empty.
    if (c.dataDefault) {
        EXPECT_TRUE(d.mInternalFloatEngineLists.mState.empty() && d.mInternalFloatEngineLists.mPreset.empty());
    }
}

TEST(ParameterDescriptors, RoleStreamAndVersionedLists)
{
    ParameterDescriptors d;
    ParamDescriptor mapped = Named("m", ParamFlags::kDefault | ParamFlags::kOptimizeLoad);
    mapped.mMappingRoles = ParamMappingRoles::kMacroNameParam;
    mapped.mStream = true;
    mapped.mVersionedEntries.emplace_back();
    const std::uint32_t id = d.AppendDescriptor(Target::kInternal, mapped);
    d.AppendDescriptor(Target::kInternal, Named("plain"));
    ASSERT_EQ(d.mMappingRoleParams.size(), 1u);
    EXPECT_EQ(d.mMappingRoleParams[0].first, id);
    EXPECT_EQ(d.mMappingRoleParams[0].second, &d.GetDescriptor(id));
    EXPECT_EQ(d.mStreamIds, std::set<std::uint32_t>{id});
    EXPECT_EQ(d.mVersionedParams.size(), 1u);
    EXPECT_EQ(d.mOptimizeLoadIds, std::vector<std::uint32_t>{id});
}

TEST(ParameterDescriptors, ListPointersSurviveGrowthBeyondTheReservation)
{
    ParameterDescriptors d;
    d.Reserve(1, 1);
    for (int i = 0; i < 3000; ++i)
        d.AppendDescriptor(Target::kVst, Named("p" + std::to_string(i), ParamFlags::kSavedInPrefFile));
    ASSERT_EQ(d.mPrefFileParams.size(), 3000u);
    for (const auto& [id, descriptor] : d.mPrefFileParams)
        ASSERT_EQ(descriptor->mName, "p" + std::to_string(id));
}

struct ReservedCase
{
    std::uint32_t vstCount;
    std::uint32_t firstHelper; // kNoParamId: no helpers
    std::uint32_t id;
    bool reserved;
};

class ReservedParams : public testing::TestWithParam<ReservedCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Blocks, ReservedParams,
    testing::Values(ReservedCase{200 + kMidiHelperCount, 200, 105, false},
                    ReservedCase{200 + kMidiHelperCount, 200, 106, true},
                    ReservedCase{200 + kMidiHelperCount, 200, 2000, true},
                    ReservedCase{150, kNoParamId, 55, false}, ReservedCase{150, kNoParamId, 56, true},
                    ReservedCase{150, kNoParamId, 149, true},
                    // Fewer parameters than the reserved block: all of them are reserved.
                    ReservedCase{10, kNoParamId, 0, true}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.vstCount, "params_helpers_at", p.firstHelper, "id", p.id); });

TEST_P(ReservedParams, HostVisible)
{
    ParameterDescriptors d;
    for (std::uint32_t i = 0; i < GetParam().vstCount; ++i)
        d.AppendDescriptor(Target::kVst, Named("v" + std::to_string(i)));
    d.SetFirstMIDIHelper(GetParam().firstHelper);
    EXPECT_EQ(d.IsReservedParam(GetParam().id), GetParam().reserved);
}

TEST(ReservedParams, LastSixtyThreeInternal)
{
    EXPECT_EQ(kReservedVstParamCount, 94u);
    EXPECT_EQ(kReservedInternalParamCount, 63u);
    EXPECT_EQ(kMidiHelperCount, 2080u);
    ParameterDescriptors d;
    for (int i = 0; i < 100; ++i)
        d.AppendDescriptor(Target::kInternal, Named("i" + std::to_string(i)));
    EXPECT_FALSE(d.IsReservedParam(kInternalParamBit | 36));
    EXPECT_TRUE(d.IsReservedParam(kInternalParamBit | 37));
    EXPECT_TRUE(d.IsReservedParam(kInternalParamBit | 99));
}

TEST(ParameterDescriptors, BindingAndTransmissionSettersAreRangeChecked)
{
    test::LogCapture log;
    ParameterDescriptors d;
    ParamDescriptor pre = Named("pre");
    pre.mTransmissionTarget = TransmissionTarget::kPreprocessor;
    d.AppendDescriptor(Target::kVst, pre);
    const std::uint32_t internal = d.AppendDescriptor(Target::kInternal, Named("i"));

    EXPECT_TRUE(d.SetDescriptorPlugInsBinding(internal, 77, 12));
    EXPECT_EQ(d.GetDescriptor(internal).mPlugInsBinding, 12);
    EXPECT_EQ(d.GetDescriptor(internal).mSecondaryBinding, 77);
    EXPECT_EQ(d.FindPlugInsBinding(12), internal);
    EXPECT_EQ(d.FindPlugInsBinding(77), internal);
    EXPECT_TRUE(d.SetDescriptorPlugInsBinding(0, std::nullopt, 12));
    EXPECT_EQ(d.FindPlugInsBinding(12), 0u) << "a later binding replaces the earlier";

    EXPECT_TRUE(d.SetShouldBeSentToEngine(0, false));
    EXPECT_EQ(d.GetDescriptor(0).mTransmissionTarget, TransmissionTarget::kNotTransmitted);
    EXPECT_TRUE(d.SetShouldBeSentToEngine(0, true));
    EXPECT_EQ(d.GetDescriptor(0).mTransmissionTarget, TransmissionTarget::kProcessor);

    EXPECT_FALSE(d.SetDescriptorPlugInsBinding(5, std::nullopt, 99));
    EXPECT_FALSE(d.FindPlugInsBinding(99));
    EXPECT_EQ(log.Matching("out of range vst param index ").size(), 1u);
    EXPECT_EQ(log.Matching("[LOG] ## inParamId = 5").size(), 1u);
    EXPECT_FALSE(d.SetShouldBeSentToEngine(kInternalParamBit | 1, false));
    EXPECT_EQ(log.Matching("out of range internal param index ").size(), 1u);
    EXPECT_EQ(log.Matching("[LOG] ## param_index = 1").size(), 1u);
}

// The fourteen controller names of the VST 3 MIDI mapping.
TEST(MidiControllerNames, Vst3Table)
{
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"VST3_PitchBend", 129},         {"VST3_AfterTouch", 128},       {"VST3_CtrlSustainOnOff", 64},
        {"VST3_CtrlSustenutoOnOff", 66}, {"VST3_CtrlSoftPedalOnOff", 67}, {"VST3_CtrlExpression", 11},
        {"VST3_CtrlModWheel", 1},        {"VST3_CtrlBreath", 2},          {"VST3_CtrlAllNotesOff", 123},
        {"VST3_CtrlAllSoundsOff", 120},  {"VST3_CtrlOmniModeOff", 124},   {"VST3_CtrlOmniModeOn", 125},
        {"VST3_CtrlPolyModeOnOff", 126}, {"VST3_CtrlPolyModeOn", 127}};
    ASSERT_EQ(ParameterDescriptors::kVst3MidiControllers.size(), expected.size());
    ParameterDescriptors d;
    for (const auto& [name, controller] : expected)
        d.AppendDescriptor(Target::kVst, Named(name));
    d.RegisterStandardMidiMappings();
    for (const auto& [name, controller] : expected) {
        const auto* ids = d.FindMidiController(controller);
        ASSERT_NE(ids, nullptr) << name;
        ASSERT_EQ(ids->size(), 1u);
        const ParamDescriptor& base = d.GetDescriptor(**ids->begin());
        EXPECT_EQ(base.mName, name);
        EXPECT_TRUE(base.mIsMidiControllerParam);
        EXPECT_EQ(base.mHostFlags, 0u);
        EXPECT_FALSE(base.HasFlag(ParamFlags::kMidiAssignable));
    }
}

struct MpeCase
{
    std::string name;
    std::int32_t channel;
    std::uint32_t controller;
};

TEST(MidiControllerNames, MpeTable)
{
    std::vector<MpeCase> expected;
    for (int c = 0; c < 16; ++c) {
        expected.push_back({"MPE_PitchBend_" + std::to_string(c), c, 129});
        expected.push_back({"MPE_Aftertouch_" + std::to_string(c), c, 128});
        expected.push_back({"MPE_Brightness_" + std::to_string(c), c, 74});
    }
    expected.push_back({"MPE_GlobalBrightness", -1, 74});
    expected.push_back({"VST3_PitchBend", -1, 129});
    expected.push_back({"VST3_AfterTouch", -1, 128});

    ParameterDescriptors d;
    for (const auto& e : expected)
        d.AppendDescriptor(Target::kVst, Named(e.name));
    d.RegisterStandardMidiMappings();
    EXPECT_EQ(d.mMpeMappings.size(), expected.size());
    for (const auto& e : expected) {
        const auto id = d.FindMpeMapping(e.channel, e.controller);
        ASSERT_TRUE(id) << e.name;
        EXPECT_EQ(d.GetDescriptor(*id).mName, e.name);
    }
    d.AddMpeMapping("unknown", 3, 1);
    EXPECT_FALSE(d.FindMpeMapping(3, 1));
}

} // namespace
} // namespace Quorvel::WrapperLib
