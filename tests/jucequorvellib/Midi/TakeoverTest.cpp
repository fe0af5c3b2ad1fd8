// How incoming controller values take over a parameter under each takeover mode, and which
// configuration answers an incoming controller.
#include "MidiTestSupport.h"

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

// One incoming controller value and what the takeover should make of it.
struct Step
{
    float incoming;
    bool applied;
    float expected; // the parameter afterwards
};

struct TakeoverCase
{
    const char* name;
    int mode;
    int globalMode;
    float parameter; // its value before the first step
    std::vector<Step> steps;
    // Moves the parameter by something else before this step (index), to this value.
    int moveBefore = -1;
    float movedTo = 0.0f;
};

class TakeoverSequence : public testing::TestWithParam<TakeoverCase>
{
};

TEST_P(TakeoverSequence, AppliesWhatTheModeAllows)
{
    const auto& c = GetParam();
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    manager.SetGlobalTakeoverMode(c.globalMode);
    float parameter = c.parameter;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (static_cast<int>(i) == c.moveBefore)
            parameter = c.movedTo;
        const Step& step = c.steps[i];
        float value = parameter;
        const bool applied = manager.ComputeTakeoverValue(1, 21, 0, c.mode, value, step.incoming);
        EXPECT_EQ(applied, step.applied) << "step " << i << " incoming " << step.incoming;
        if (applied)
            parameter = value;
        else
            EXPECT_EQ(value, parameter) << "a refused value leaves the parameter alone";
        EXPECT_NEAR(parameter, step.expected, 1e-5f) << "step " << i << " incoming " << step.incoming;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TakeoverSequence,
    testing::Values(
        TakeoverCase{"NoneAppliesEveryValue", kTakeoverNone, 0, 0.8f, {{0.3f, true, 0.3f}, {0.1f, true, 0.1f}}},
        TakeoverCase{"KnobAppliesEveryValue", kTakeoverKnob, 0, 0.8f, {{0.3f, true, 0.3f}}},
        TakeoverCase{"HookWaitsUntilTheControllerCrossesTheParameter",
                     kTakeoverHook,
                     0,
                     0.5f,
                     {{0.1f, false, 0.5f}, {0.2f, false, 0.5f}, {0.2f, false, 0.5f}, {0.6f, true, 0.6f},
                      {0.7f, true, 0.7f}, {0.1f, true, 0.1f}}},
        TakeoverCase{"HookCatchesWithinOne128th",
                     kTakeoverHook,
                     0,
                     0.5f,
                     {{0.3f, false, 0.5f}, {0.497f, true, 0.497f}, {0.2f, true, 0.2f}}},
        TakeoverCase{"HookMustCatchAgainAfterTheParameterMovedElsewhere",
                     kTakeoverHook,
                     0,
                     0.5f,
                     {{0.5f, true, 0.5f}, {0.75f, false, 0.2f}, {0.8f, false, 0.2f}, {0.1f, true, 0.1f}},
                     1,
                     0.2f},
        TakeoverCase{"ScaleMovesTowardsTheEndInSmallerSteps",
                     kTakeoverScale,
                     0,
                     0.8f,
                     // 0.1 x 0.8 x 0.2 / 0.7, then 0.2 x 0.8 x (1 - 0.822857) / 0.5
                     {{0.2f, false, 0.8f}, {0.3f, true, 0.822857f}, {0.5f, true, 0.879543f}}},
        TakeoverCase{"ScaleMovesAtLeastOne64thWhenTheParameterHasMoreRoom",
                     kTakeoverScale,
                     0,
                     0.2f,
                     {{0.8f, false, 0.2f}, {0.801f, true, 0.2f + 1.0f / 64.0f}, {0.9f, true, 0.9f}}}, // that step would pass the controller: picked up
        TakeoverCase{"ScalePicksUpWhereItMeetsTheController",
                     kTakeoverScale,
                     0,
                     0.5f,
                     {{0.52f, false, 0.5f}, {0.48f, true, 0.48f}, {0.9f, true, 0.9f}}},
        TakeoverCase{"LegacyRelativeMapsStepsAroundTheCentre",
                     kTakeoverLegacyRelative,
                     0,
                     0.0f,
                     {{1.0f / 128.0f, true, 65.0f / 127.0f}, {0.5f, true, 64.0f / 127.0f},
                      {127.0f / 128.0f, true, 1.0f / 127.0f}, {0.0f, true, 64.0f / 127.0f}, {1.0f, true, 1.0f / 127.0f}}},
        TakeoverCase{"GlobalUsesTheManagersMode",
                     kTakeoverGlobal,
                     kTakeoverHook,
                     0.5f,
                     {{0.1f, false, 0.5f}, {0.9f, true, 0.9f}}},
        TakeoverCase{"AnUnknownModeAppliesNothing", 9, 0, 0.5f, {{0.2f, false, 0.5f}, {0.7f, false, 0.5f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeoverLimits, OutOfRangeControllersAreCountedNotComputedAndReportedLater)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    float value = 0.4f;
    EXPECT_FALSE(manager.ComputeTakeoverValue(0, 130, 0, kTakeoverNone, value, 0.9f));
    EXPECT_FALSE(manager.ComputeTakeoverValue(0, 1, 16, kTakeoverNone, value, 0.9f));
    EXPECT_FALSE(manager.ComputeTakeoverValue(2, 1, 0, kTakeoverNone, value, 0.9f));
    EXPECT_FALSE(manager.FindAssignment(-1, 0, true).mFound);
    EXPECT_EQ(value, 0.4f);

    MidiLogCapture log;
    manager.ReportAudioThreadFaults();
    EXPECT_TRUE(log.Contains("out of range CC: 4 ")) << log.All();
    log.Clear();
    manager.ReportAudioThreadFaults();
    EXPECT_FALSE(log.Contains("out of range CC"));
}

TEST(TakeoverLimits, TheGlobalModeIsNeverGlobalItself)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    manager.SetGlobalTakeoverMode(kTakeoverGlobal);
    EXPECT_EQ(manager.GetGlobalTakeoverMode(), 2);
    float value = 0.5f;
    manager.ComputeTakeoverValue(0, 1, 0, kTakeoverGlobal, value, 0.1f); // must not spin
}

TEST(TakeoverMemory, SelectingAnotherConfigurationForgetsItButTheSameNameDoesNot)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    for (const char* name : {"A", "B"}) {
        Config config;
        config.SetName(name);
        manager.AddMidiConfig(config.GetKey(), config, false);
    }
    manager.SetCurrentMidiConfigName({"A", false});
    float value = 0.5f;
    manager.ComputeTakeoverValue(0, 3, 0, kTakeoverHook, value, 0.2f);
    const TakeoverState remembered = manager.GetTakeoverState(0, 3);
    EXPECT_FLOAT_EQ(remembered.mLastControllerValue, 0.2f);

    manager.SetCurrentMidiConfigName({"A", false});
    EXPECT_EQ(manager.GetTakeoverState(0, 3), remembered);
    manager.SetCurrentMidiConfigName({"B", false});
    EXPECT_EQ(manager.GetTakeoverState(0, 3), TakeoverState{});
    // The computing side applies the reset before it reads the slot again.
    EXPECT_FALSE(manager.ComputeTakeoverValue(0, 3, 0, kTakeoverHook, value, 0.3f));
    EXPECT_FLOAT_EQ(manager.GetTakeoverState(0, 3).mLastControllerValue, 0.3f);
}

// ---- Which configuration answers ---------------------------------------------------------------

struct AnswerCase
{
    const char* name;
    const char* fallbackName; // "" = no fallback selected
    bool fallbackReadOnly;
    bool fallbackHasEntry;
    bool fallbackIgnores;
    bool currentNamed;
    int currentParam; // -2 = no entry
    bool priority;
    bool useFallback;
    int expectedParam; // -2 = not found
};

class AnsweringConfiguration : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnsweringConfiguration, FollowsThePriorityAndTheFallbacksKind)
{
    const auto& c = GetParam();
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());

    Config current;
    current.SetName(c.currentNamed ? "Mine" : "");
    if (c.currentParam != -2) {
        MidiConfigManager::AssignCC(current, 21, 0, c.currentParam, false, false);
        current.FindCC(21, 0)->mTakeover = kTakeoverNone;
    }
    manager.AddMidiConfig(current.GetKey(), current, false);
    manager.SetCurrentMidiConfigName(current.GetKey());

    if (*c.fallbackName != '\0') {
        Config fallback;
        fallback.SetName(c.fallbackName);
        fallback.mFactory = true;
        fallback.mReadOnly = c.fallbackReadOnly;
        if (c.fallbackHasEntry)
            MidiConfigManager::AssignCC(fallback, 21, 0, 200, c.fallbackIgnores, false);
        manager.AddMidiConfig(fallback.GetKey(), fallback, true);
        manager.SetCurrentFallbackMidiConfigName(c.fallbackName);
    }
    manager.SetCurrentConfigHasPriority(c.priority);
    manager.SetGlobalTakeoverMode(kTakeoverScale);

    const MidiAssignmentInfo info = manager.FindAssignment(21, 0, c.useFallback);
    if (c.expectedParam == -2) {
        EXPECT_EQ(info, MidiAssignmentInfo{});
        return;
    }
    EXPECT_TRUE(info.mFound);
    EXPECT_EQ(info.mParamId, c.expectedParam);
    // Only the current configuration's "none" gives way to the global mode.
    EXPECT_EQ(info.mTakeoverMode, c.expectedParam == 200 ? kTakeoverNone : kTakeoverScale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsweringConfiguration,
    testing::Values(
        AnswerCase{"NoFallbackSelected", "", false, false, false, true, 100, false, true, 100},
        AnswerCase{"FallbackEntryAnswers", "Pellix 3 49", false, true, false, true, 100, false, true, 200},
        AnswerCase{"IgnoredFallbackEntryIsNotFound", "Pellix 3 49", false, true, true, true, 100, false, true, -2},
        AnswerCase{"ReadOnlyFallbackWithoutEntryHidesTheCurrent", "Pellix 3 49", true, false, false, true, 100, false,
                   true, -2},
        AnswerCase{"EditableFallbackWithoutEntryDefersToCurrent", "Pellix 3 49", false, false, false, true, 100, false,
                   true, 100},
        AnswerCase{"DefaultLayoutDefersToANamedCurrent", "Default", false, true, false, true, 100, false, true, 100},
        AnswerCase{"FaderLayoutDefersToANamedCurrent", "Generic 9 Knobs + 9 Faders", false, true, false, true, 100,
                   false, true, 100},
        AnswerCase{"ReadOnlyDefaultLayoutAnswers", "Default", true, true, true, true, 100, false, true, 200},
        AnswerCase{"DefaultLayoutAnswersForAnUnnamedCurrent", "Default", false, true, false, false, 100, false, true,
                   200},
        AnswerCase{"PriorityKeepsAnAssignedCurrent", "Pellix 3 49", false, true, false, true, 100, true, true, 100},
        AnswerCase{"PriorityPassesAnUnassignedCurrent", "Pellix 3 49", false, true, false, true, -1, true, true, 200},
        AnswerCase{"PriorityPassesAMissingEntry", "Pellix 3 49", false, true, false, true, -2, true, true, 200},
        AnswerCase{"WithoutFallbackOnlyTheCurrentAnswers", "Pellix 3 49", false, true, false, true, 100, false, false,
                   100},
        AnswerCase{"NothingAnywhere", "", false, false, false, true, -2, false, true, -2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::test
