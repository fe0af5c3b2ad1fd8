// The assignment rules of the manager: keys, exclusivity, MIDI learn edits, names and the
// starting state.
#include "MidiTestSupport.h"

#include <stdexcept>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

class MidiAssignmentTest : public testing::Test
{
protected:
    MidiFolders mFolders;
    TestMidiManager mManager{mFolders.Locations()};
};

// ---- Starting state --------------------------------------------------------------------------

TEST_F(MidiAssignmentTest, StartsWithNothingAssignedAndEveryTakeoverEntryUnknown)
{
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 0);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "");
    EXPECT_EQ(mManager.GetCurrentFallbackMidiConfigName(), "");
    EXPECT_EQ(mManager.GetGlobalTakeoverMode(), 0);
    EXPECT_FALSE(mManager.GetCurrentConfigHasPriority());
    EXPECT_FALSE(mManager.GetTakeoverOption());
    EXPECT_EQ(mManager.GetDefaultConfig(), MidiConfigKey{});
    for (int row = 0; row < MidiConfigManager::kNbKnownControllers; ++row)
        EXPECT_EQ(mManager.GetControllerConfigName(row), "");

    const TakeoverState reset{-1.0f, -1.0f, 0};
    for (int table : {0, 1})
        for (int index : {0, 1039, Config::kNbAssignableControllers - 1})
            EXPECT_EQ(mManager.GetTakeoverState(table, index), reset) << "table " << table << " entry " << index;

    for (bool fallback : {false, true}) {
        const Config& config = mManager.GetCurrentMidiConfig(fallback);
        EXPECT_STREQ(config.mName, "");
        EXPECT_TRUE(config.mCCs.empty() && config.mRPNs.empty() && config.mNRPNs.empty() && config.mParamIndex.empty());
        EXPECT_FALSE(config.mModified);
        EXPECT_TRUE(config.mReadOnly);
        EXPECT_FALSE(config.mFactory);
        EXPECT_FLOAT_EQ(config.mCCs.max_load_factor(), 1.0f);
    }
    for (int channel : {0, 15})
        EXPECT_FALSE(mManager.FindAssignment(0, channel, true).mFound);
}

TEST(MidiConfigManagerLifetime, DestroyingTheManagerLeavesItsListenersAlone)
{
    MidiFolders folders;
    RecordingListener listener;
    {
        TestMidiManager manager(folders.Locations());
        manager.AddListener(&listener);
        manager.NotifyMidiConfigChanged();
    }
    listener.OnMidiConfigChanged(); // still a live object
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"config", "config"}));
}

TEST(MidiAssignmentConfigTest, NamesAreCutTo127BytesOnACharacterBoundary)
{
    Config config;
    config.SetName(std::string(200, 'a'));
    EXPECT_EQ(config.GetName(), std::string(127, 'a'));

    // 126 ASCII bytes, then a two-byte character that would straddle the limit.
    config.SetName(std::string(126, 'a') + "\xC3\xA9" + "tail");
    EXPECT_EQ(config.GetName(), std::string(126, 'a'));
}

// ---- Keys and exclusivity --------------------------------------------------------------------

TEST(MidiAssignmentKeys, ControllersAndRpnsAreFiledUnderChannelTimesTheirRangePlusNumber)
{
    EXPECT_EQ(Config::ControllerKey(74, 3), 3 * 130 + 74);
    EXPECT_EQ(Config::ControllerKey(129, 15), 2079);
    EXPECT_EQ(Config::RPNKey(5, 2), 2 * 16384 + 5);

    Config config;
    MidiConfigManager::AssignCC(config, 74, 3, 42, false, false);
    ASSERT_EQ(config.mCCs.count(3 * 130 + 74), 1u);
    EXPECT_EQ(config.mCCs.at(3 * 130 + 74).mParamId, 42);
    EXPECT_EQ(MidiConfigManager::GetCCsOfParam(config, 42, false), (std::vector<std::pair<int, int>>{{74, 3}}));
}

struct ExclusivityCase
{
    const char* name;
    bool firstNonExclusive;
    bool secondNonExclusive; // the entry of the second controller exists as non-exclusive first
    bool firstKept;
};

class ParamExclusivity : public testing::TestWithParam<ExclusivityCase>
{
};

TEST_P(ParamExclusivity, ASecondControllerFreesTheFirstUnlessOneSideIsNonExclusive)
{
    const auto& c = GetParam();
    Config config;
    MidiConfigManager::AssignCC(config, 7, 0, 5, false, false);
    config.FindCC(7, 0)->mNonExclusive = c.firstNonExclusive;
    if (c.secondNonExclusive) {
        MidiConfigManager::AssignCC(config, 10, 0, 99, false, false);
        config.FindCC(10, 0)->mNonExclusive = true;
    }
    MidiConfigManager::AssignCC(config, 10, 0, 5, false, false);

    EXPECT_EQ(config.FindCC(10, 0)->mParamId, 5);
    const MidiCCAssignment* first = config.FindCC(7, 0);
    if (c.firstKept) {
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->mParamId, 5);
        EXPECT_EQ(MidiConfigManager::GetCCsOfParam(config, 5, false).size(), 2u);
    } else {
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(MidiConfigManager::GetCCsOfParam(config, 5, false), (std::vector<std::pair<int, int>>{{10, 0}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamExclusivity,
                         testing::Values(ExclusivityCase{"BothExclusive", false, false, false},
                                         ExclusivityCase{"FirstNonExclusive", true, false, true},
                                         ExclusivityCase{"SecondAlreadyNonExclusive", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiAssignmentRules, ReassigningAControllerFreesItsOldParameterAndKeepsEditableSettings)
{
    Config config;
    MidiConfigManager::AssignCC(config, 74, 0, 1, false, false);
    MidiCCAssignment* entry = config.FindCC(74, 0);
    entry->mEditable = true;
    entry->mTakeover = kTakeoverScale;
    entry->mIsRelative = 1;
    entry->mMin = 10;

    MidiConfigManager::AssignCC(config, 74, 0, 2, true, true);

    entry = config.FindCC(74, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mParamId, 2);
    EXPECT_TRUE(entry->mEditable);
    EXPECT_EQ(entry->mTakeover, kTakeoverScale);
    EXPECT_EQ(entry->mIsRelative, 0); // relative and range start over
    EXPECT_EQ(entry->mMin, 0);
    EXPECT_TRUE(entry->mIgnore);
    EXPECT_TRUE(entry->mOnlyIfChanged);
    EXPECT_TRUE(MidiConfigManager::GetCCsOfParam(config, 1, false).empty());
    EXPECT_EQ(config.mParamIndex.count(1), 0u);
}

TEST(MidiAssignmentRules, UnassigningKeepsIgnoredEntriesAndEmptiesEditableOnes)
{
    Config config;
    MidiConfigManager::AssignCC(config, 1, 0, 11, true, false); // ignored
    MidiConfigManager::AssignCC(config, 2, 0, 12, false, false);
    config.FindCC(2, 0)->mEditable = true;
    MidiConfigManager::AssignCC(config, 3, 0, 13, false, false);

    for (int number : {1, 2, 3})
        MidiConfigManager::UnassignCC(config, number, 0);

    ASSERT_NE(config.FindCC(1, 0), nullptr);
    EXPECT_EQ(config.FindCC(1, 0)->mParamId, 11);
    ASSERT_NE(config.FindCC(2, 0), nullptr);
    EXPECT_EQ(config.FindCC(2, 0)->mParamId, -1);
    EXPECT_EQ(config.FindCC(3, 0), nullptr);
    EXPECT_EQ(config.mParamIndex.count(12) + config.mParamIndex.count(13), 0u);
}

// ---- MIDI learn edits ------------------------------------------------------------------------

TEST_F(MidiAssignmentTest, LearningAControllerMarksTheCopyNotifiesAndForgetsItsTakeover)
{
    RecordingListener listener;
    mManager.AddListener(&listener);
    float value = 0.5f;
    mManager.ComputeTakeoverValue(0, 20, 2, kTakeoverNone, value, 0.3f);
    mManager.ComputeTakeoverValue(1, 20, 2, kTakeoverNone, value, 0.3f);
    ASSERT_NE(mManager.GetTakeoverState(0, Config::ControllerKey(20, 2)), TakeoverState{});

    EXPECT_TRUE(mManager.SetMIDICCAssigned(7, 20, 2, false, true));

    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"assigned 7 cc20 ch2"}));
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(false).mModified);
    EXPECT_EQ(mManager.GetTakeoverState(0, Config::ControllerKey(20, 2)), TakeoverState{});
    EXPECT_EQ(mManager.GetTakeoverState(1, Config::ControllerKey(20, 2)), TakeoverState{});
    const auto info = mManager.FindAssignment(20, 2, false);
    EXPECT_TRUE(info.mFound);
    EXPECT_EQ(info.mParamId, 7);
    mManager.RemoveListener(&listener);
}

TEST_F(MidiAssignmentTest, RemovingTheControllersOfAParameter)
{
    RecordingListener listener;
    mManager.AddListener(&listener);
    EXPECT_FALSE(mManager.SetMIDICCAssigned(3, -1, 0, false, true)) << "nothing to remove";
    EXPECT_TRUE(listener.mEvents.empty());

    mManager.SetMIDICCAssigned(3, 10, 0, false, true);
    mManager.SetCCNonExclusive(true, 10, 0, false);
    mManager.SetMIDICCAssigned(3, 11, 1, false, true);
    listener.mEvents.clear();

    // A non-exclusive controller stays; only the exclusive ones go.
    EXPECT_TRUE(mManager.SetMIDICCAssigned(3, -1, 1, false, true));
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"assigned -1 cc11 ch1"}));
    EXPECT_EQ(MidiConfigManager::GetCCsOfParam(mManager.GetCurrentMidiConfig(false), 3, false),
              (std::vector<std::pair<int, int>>{{10, 0}}));
    mManager.RemoveListener(&listener);
}

TEST_F(MidiAssignmentTest, RemovalNeverMistakesThePreviousChannelsController129ForANumberlessEntry)
{
    // Controller 129 of channel 0 has key 129, which is also "channel 1, controller -1".
    mManager.SetMIDICCAssigned(4, 129, 0, false, true);
    mManager.SetCCNonExclusive(true, 129, 0, false);
    mManager.SetMIDICCAssigned(4, 10, 1, false, true);

    EXPECT_TRUE(mManager.SetMIDICCAssigned(4, -1, 1, false, true));

    EXPECT_EQ(MidiConfigManager::GetCCsOfParam(mManager.GetCurrentMidiConfig(false), 4, false),
              (std::vector<std::pair<int, int>>{{129, 0}}));
}

struct OutOfRangeCase
{
    const char* name;
    int number;
    int channel;
};

class OutOfRangeLearn : public testing::TestWithParam<OutOfRangeCase>
{
};

TEST_P(OutOfRangeLearn, IsRefusedWithoutTouchingAnyOtherKey)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    const auto& c = GetParam();
    EXPECT_FALSE(manager.SetMIDICCAssigned(9, c.number, c.channel, false, true));
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).mCCs.empty());
    EXPECT_FALSE(manager.GetCurrentMidiConfig(false).mModified);

    // With the log's "except" level on, the failed check becomes an exception, still unchanged.
    MidiLogCapture log;
    EXPECT_THROW(manager.SetMIDICCAssigned(9, c.number, c.channel, false, true), std::logic_error);
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).mCCs.empty());
    EXPECT_TRUE(log.Contains("assert fail  => ")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeLearn,
                         testing::Values(OutOfRangeCase{"Controller130", 130, 0}, OutOfRangeCase{"ControllerMinus2", -2, 1},
                                         OutOfRangeCase{"Channel16", 5, 16}, OutOfRangeCase{"ChannelMinus1", 5, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiAssignmentTest, SettersGivenAnOutOfRangeControllerLeaveTheAliasedKeyAlone)
{
    // Controller 130 of channel 0 would be filed under controller 0 of channel 1.
    mManager.SetMIDICCAssigned(8, 0, 1, false, true);
    mManager.SetCCMinMax(130, 0, false, 0.5f, 0.6f);
    mManager.SetCCRelative(true, 130, 0, false);
    EXPECT_FALSE(mManager.SetCCEditable(true, 130, 0, false));
    EXPECT_FALSE(mManager.SetCCNonExclusive(true, 130, 0, false));

    const MidiCCAssignment* entry = mManager.GetCurrentMidiConfig(false).FindCC(0, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry, (MidiCCAssignment{.mParamId = 8}));
}

TEST_F(MidiAssignmentTest, RangeAndRelativeEditsReachListenersAndTheLookup)
{
    RecordingListener listener;
    mManager.SetMIDICCAssigned(2, 74, 0, false, true);
    mManager.AddListener(&listener);
    mManager.SetCCMinMax(74, 0, false, 0.5f, 0.75f);
    mManager.SetCCRelative(true, 74, 0, false);

    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"range cc74 ch0", "relative cc74"}));
    const MidiCCAssignment* entry = mManager.GetCurrentMidiConfig(false).FindCC(74, 0);
    EXPECT_EQ(entry->mMin, 64); // 63.5 rounded away from zero
    EXPECT_EQ(entry->mMax, 95); // 95.25
    const auto info = mManager.FindAssignment(74, 0, false);
    EXPECT_FLOAT_EQ(info.mMin, 64.0f / 127.0f);
    EXPECT_TRUE(info.mIsRelative);
    mManager.RemoveListener(&listener);
}

// ---- Controller index and names --------------------------------------------------------------

struct IndexCase
{
    const char* name;
    int number;
    int channel;
    int expected;
    const char* reason;
};

class ControllerIndex : public testing::TestWithParam<IndexCase>
{
};

TEST_P(ControllerIndex, ChecksBothBoundsAndNamesTheFailedOne)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    const auto& c = GetParam();
    EXPECT_EQ(manager.GetControllerIndex(c.number, c.channel), c.expected);
    if (*c.reason == '\0')
        return;
    MidiLogCapture log;
    try {
        manager.GetControllerIndex(c.number, c.channel);
        ADD_FAILURE() << "no exception with the except level on";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_TRUE(log.Contains("at file : IMidiAssignmentManager:")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerIndex,
                         testing::Values(IndexCase{"First", 0, 0, 0, ""}, IndexCase{"Last", 129, 15, 2079, ""},
                                         IndexCase{"Controller130", 130, 0, -1, "out of range CC"},
                                         IndexCase{"NegativeController", -1, 3, -1, "out of range CC"},
                                         IndexCase{"Channel16", 0, 16, -1, "out of range channel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerNames, RowsKindsAndGenericNames)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    MidiLogCapture log;
    EXPECT_EQ(manager.GetControllerNameIndex("Generic MIDI Controller"), 0);
    EXPECT_EQ(manager.GetControllerNameIndex("Generic 9 Knobs + 9 Faders"), 2);
    EXPECT_EQ(manager.GetControllerNameIndex("Factory"), 14);
    EXPECT_EQ(manager.GetControllerNameIndex(""), 0);
    EXPECT_FALSE(log.Contains("Unknown midi controller"));
    EXPECT_EQ(manager.GetControllerNameIndex("Mystery Box"), 0);
    EXPECT_TRUE(log.Contains("Unknown midi controller name required Mystery Box"));

    EXPECT_EQ(MidiConfigManager::GetControllerKind("Generic 9 Knobs"), 0);
    EXPECT_EQ(MidiConfigManager::GetControllerKind("Pellix 3 49"), 1);
    EXPECT_EQ(MidiConfigManager::GetControllerKind("Tonnard 61"), 2);
    EXPECT_EQ(MidiConfigManager::GetControllerKind("Pellix 2"), 0);
    EXPECT_TRUE(MidiConfigManager::IsGenericControllerName("Generic 9 Knobs"));
    EXPECT_FALSE(MidiConfigManager::IsGenericControllerName("Generic"));
}

// ---- Configuration lists ---------------------------------------------------------------------

Config Named(const std::string& name, bool factory, int paramOnCC1 = -1)
{
    Config config;
    config.SetName(name);
    config.mFactory = factory;
    if (paramOnCC1 >= 0)
        MidiConfigManager::AssignCC(config, 1, 0, paramOnCC1, false, false);
    return config;
}

TEST_F(MidiAssignmentTest, SelectingAHardwareControllerPicksItsChosenUserConfigurationOrItsKindsDefault)
{
    for (const auto& config : {Named("Empty", true), Named("Generic", true, 1), Named("Pellix 3", true, 2),
                               Named("Tonnard", true, 3), Named("Mine", false, 4)})
        mManager.AddMidiConfig(config.GetKey(), config, false);
    RecordingListener listener;
    mManager.AddListener(&listener);

    mManager.SelectControllerConfig("Tonnard 61");
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Tonnard");
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(false).mFactory);

    mManager.SetControllerConfigName(mManager.GetControllerNameIndex("Tonnard 61"), "Mine");
    mManager.SelectControllerConfig("Tonnard 61");
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(mManager.FindAssignment(1, 0, false).mParamId, 4);
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"config", "config"}));
    mManager.RemoveListener(&listener);
}

TEST_F(MidiAssignmentTest, RemovingTheCurrentConfigurationFallsBackToEmptyAndForgetsItsControllerChoice)
{
    for (const auto& config : {Named("Empty", true), Named("Live", false, 9)})
        mManager.AddMidiConfig(config.GetKey(), config, false);
    mManager.SetCurrentMidiConfigName({"Live", false});
    mManager.SetControllerConfigName(3, "Live");

    mManager.RemoveMidiConfig({"Live", false});

    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Empty");
    EXPECT_FALSE(mManager.FindAssignment(1, 0, false).mFound);
    EXPECT_EQ(mManager.GetControllerConfigName(3), "");
    EXPECT_EQ(mManager.GetMidiConfigNames(false), std::vector<std::string>{});
    EXPECT_EQ(mManager.GetMidiConfigNames(true), std::vector<std::string>{"Empty"});
}

TEST_F(MidiAssignmentTest, AConfigurationIsIdentifiedByItsNameAndItsFactoryFlag)
{
    const Config factory = Named("Generic", true, 1);
    const Config user = Named("Generic", false, 2);
    mManager.AddMidiConfig(factory.GetKey(), factory, false);
    mManager.AddMidiConfig(user.GetKey(), user, false);
    EXPECT_EQ(mManager.GetNbMidiConfigs(), 2);
    EXPECT_EQ(mManager.GetMidiConfig({"Generic", false}).FindCC(1, 0)->mParamId, 2);
    EXPECT_EQ(mManager.GetMidiConfig({"Generic", true}).FindCC(1, 0)->mParamId, 1);
    const Config& missing = mManager.GetMidiConfig({"Nope", true});
    EXPECT_STREQ(missing.mName, "");
    EXPECT_TRUE(missing.mCCs.empty());
}

TEST_F(MidiAssignmentTest, ChangingTheFallbackConfigurationKeepsTheWorkingCopysEditsInItsList)
{
    for (const char* name : {"Generic 9 Knobs", "Pellix 3 49"}) {
        Config config = Named(name, true, 1);
        config.FindCC(1, 0)->mEditable = true;
        mManager.AddMidiConfig(config.GetKey(), config, true);
    }
    RecordingListener listener;
    mManager.AddListener(&listener);
    mManager.SetCurrentFallbackMidiConfigName("Generic 9 Knobs");
    mManager.SetMIDICCAssigned(77, 1, 0, true, true);
    mManager.SetCurrentFallbackMidiConfigName("Pellix 3 49");
    mManager.SetCurrentFallbackMidiConfigName("Pellix 3 49"); // same name: no notification
    mManager.SetCurrentFallbackMidiConfigName("Unknown");

    EXPECT_EQ(listener.mEvents,
              (std::vector<std::string>{"fallback", "assigned 77 cc1 ch0 fallback", "fallback", "fallback"}));
    EXPECT_EQ(mManager.GetCurrentFallbackMidiConfigName(), "");
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(true).mCCs.empty());
    const int index = mManager.FindMidiConfigIndex({"Generic 9 Knobs", true}, mManager.GetFallbackMidiConfigs());
    EXPECT_EQ(mManager.GetFallbackMidiConfigs()[static_cast<std::size_t>(index)].FindCC(1, 0)->mParamId, 77);
    mManager.RemoveListener(&listener);
}

TEST_F(MidiAssignmentTest, UpdatingAStoredConfigurationTakesOnlyItsEditableAssignments)
{
    Config stored = Named("Pad", true);
    for (int number : {1, 2, 3})
        MidiConfigManager::AssignCC(stored, number, 0, number * 10, false, false);
    stored.FindCC(1, 0)->mEditable = true;
    stored.FindCC(2, 0)->mEditable = true;
    stored.mRPNs[Config::RPNKey(5, 0)] = MidiRPNAssignment{.mParamId = 50, .mEditable = true};
    mManager.AddMidiConfig(stored.GetKey(), stored, true);

    Config working = Named("Pad", true);
    MidiConfigManager::AssignCC(working, 1, 0, 99, true, false);
    MidiConfigManager::SetCCRange(working, 1, 0, 0.25f, 0.5f);
    MidiConfigManager::AssignCC(working, 3, 0, 98, false, false); // not editable in the stored one
    mManager.UpdateMidiConfig(working.GetKey(), working, true);

    const Config& result = mManager.GetFallbackMidiConfigs().front();
    EXPECT_EQ(result.FindCC(1, 0)->mParamId, 99);
    EXPECT_TRUE(result.FindCC(1, 0)->mIgnore);
    EXPECT_EQ(result.FindCC(1, 0)->mMin, 32);
    EXPECT_EQ(result.FindCC(2, 0)->mParamId, -1) << "editable and missing from the working copy";
    EXPECT_EQ(result.FindCC(3, 0)->mParamId, 30);
    EXPECT_EQ(result.mRPNs.at(Config::RPNKey(5, 0)).mParamId, 50) << "an RPN without a counterpart stays";
}

} // namespace
} // namespace Quorvel::test
