// The wah and analog-phaser containers against the engine's container table: parameter counts,
// channel counts and the names at both ends of every member's range.
#include "engine/modules/ContainerTable.h"
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/AnalogPhaser.h"
#include "engine/modules/effects/AutoWah.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Quorvel::engine::test {
namespace {

// Exact names by flat index; anything else is checked by its path.
using NameMap = std::map<unsigned, std::string>;

std::function<std::string(const TableMember&, unsigned)> Exact(NameMap names)
{
    return [names](const TableMember& m, unsigned local) {
        const auto it = names.find(m.mFirst + local);
        return it != names.end() ? it->second : std::string();
    };
}

TEST(WahPhaserTable, AutoWahRows)
{
    dsp::AutoWah wah("AutoWah");
    ExpectMatchesRow(wah, dsp::AutoWah::NumParams, wah.GetParameterCount(), "AutoWah",
                     Exact({{0, "AutoWah_CryWah_Cutoff"},
                            {1, "AutoWah_CryWah_Stereo"},
                            {2, "AutoWah_EnvFollower_Attack"},
                            {13, "AutoWah_EnvFollower_ConfCntrlRateOutput"}}));
    EXPECT_EQ(NameOf(wah, dsp::AutoWah::kCutoff), "AutoWah_Cutoff");
    EXPECT_EQ(NameOf(wah, dsp::AutoWah::kRate), "AutoWah_Rate");

    WithDryWet<dsp::AutoWah, 0, 2, 0> wrapped("AutoWah");
    ExpectMatchesRow(wrapped, decltype(wrapped)::NumParams, wrapped.GetParameterCount(), "CryWah");
}

TEST(WahPhaserTable, PhaserRows)
{
    dsp::PhaserMutron stage;
    ExpectMatchesRow(stage, dsp::PhaserMutron::NumParams, stage.GetParameterCount(), "PhaserMutron",
                     Exact({{0, "PhaserMutron_MultiModeBiquad_MultiModeFilter_Stereo"},
                            {17, "PhaserMutron_MultiModeBiquad_FMAmount"}}));
    EXPECT_EQ(NameOf(stage, dsp::PhaserMutron::kFeedback), "PhaserMutron_Feedback");
    EXPECT_EQ(NameOf(stage, dsp::PhaserMutron::kDryWet), "PhaserMutron_DryWet");

    dsp::BiPhase section("BiPhase");
    ExpectMatchesRow(section, dsp::BiPhase::NumParams, section.GetParameterCount(), "BiPhase");
    EXPECT_EQ(NameOf(section, dsp::BiPhase::kStereo), "BiPhase_Stereo");

    dsp::SweepGenerator sweep("SweepGenerator", {"Shape", "RateUnsynced", "RateControl", "RateSynced", "MidiSync",
                                                 "OutputFeedback"});
    ExpectMatchesRow(sweep, dsp::SweepGenerator::NumParams, sweep.GetParameterCount(), "SweepGenerator");
    EXPECT_EQ(NameOf(sweep, dsp::SweepGenerator::kOutputFeedback), "SweepGenerator_OutputFeedback");

    // The dual phaser has no name of its own: its parameters read as its members' names.
    dsp::OmbrelModule dual;
    const std::string stageFirst = "PhaserMutron_MultiModeBiquad_MultiModeFilter_Stereo";
    ExpectMatchesRow(dual, dsp::OmbrelModule::NumParams, dual.GetParameterCount(), "OmbrelModule",
                     Exact({{0, "BiPhase1_" + stageFirst},
                            {28, "BiPhase1_Stereo"},
                            {58, "SweepGenerator1_LFO_Mode"},
                            {29, "BiPhase2_" + stageFirst},
                            {57, "BiPhase2_Stereo"},
                            {88, "SweepGenerator1_OutputFeedback"}}));
    EXPECT_EQ(NameOf(dual, dsp::OmbrelModule::kDepth1), "BiPhase1_Depth1");
    EXPECT_EQ(NameOf(dual, dsp::OmbrelModule::kRoutingStereo), "Routing Stereo");

    dsp::AnalogPhaser phaser("AnalogPhaser");
    ExpectMatchesRow(phaser, dsp::AnalogPhaser::NumParams, phaser.GetParameterCount(), "AnalogPhaser",
                     Exact({{0, "AnalogPhaser_BiPhase1_" + stageFirst},
                            {91, "AnalogPhaser_Routing Stereo"}}));
    EXPECT_EQ(NameOf(phaser, dsp::AnalogPhaser::kRate), "AnalogPhaser_Rate");
    EXPECT_EQ(NameOf(phaser, dsp::AnalogPhaser::kStereo), "AnalogPhaser_Stereo");

    WithDryWet<dsp::AnalogPhaser, 0, 2, 0> wrapped("AnalogPhaser");
    ExpectMatchesRow(wrapped, decltype(wrapped)::NumParams, wrapped.GetParameterCount(), "AnalogPhaserWithDryWet");
}

} // namespace
} // namespace Quorvel::engine::test
