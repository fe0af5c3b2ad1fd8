// The sfz text reader: headers and inheritance, each opcode family, directives, and the
// refusals of malformed or hostile files.

#include "SfzTestSupport.h"

#include "platform/sfz/SfzParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace Quorvel::sfz::test {
namespace {

InstrumentDescription ParseText(const TempFolder& folder, const std::string& text)
{
    return SfzParser::ParseFile(folder.WriteText("inst.sfz", text).string());
}

const CCModulation* FindMod(const RegionDescription& r, ModTarget target, int controller)
{
    auto it = std::find_if(r.modulations.begin(), r.modulations.end(),
                           [&](const CCModulation& m) { return m.target == target && m.controller == controller; });
    return it == r.modulations.end() ? nullptr : &*it;
}

struct OpcodeCase
{
    const char* name;
    const char* opcodes;
    std::function<void(const RegionDescription&)> check;
};

class OpcodeFamily : public ::testing::TestWithParam<OpcodeCase>
{
};

TEST_P(OpcodeFamily, FillsTheRegionRecord)
{
    TempFolder folder;
    const auto d = ParseText(folder, std::string("<region> sample=a.wav ") + GetParam().opcodes + "\n");
    ASSERT_EQ(d.regions.size(), 1u);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
    GetParam().check(d.regions[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, OpcodeFamily,
    ::testing::Values(
        OpcodeCase{"KeyRangeWithNoteNames", "lokey=c4 hikey=F#5 pitch_keycenter=db4",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.lokey, 60);
                       EXPECT_EQ(r.hikey, 78);
                       EXPECT_EQ(r.pitchKeycenter, 61);
                   }},
        OpcodeCase{"KeySetsRangeAndCentre", "key=64",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.lokey, 64);
                       EXPECT_EQ(r.hikey, 64);
                       EXPECT_EQ(r.pitchKeycenter, 64);
                   }},
        OpcodeCase{"VelocityRandomAndSequence", "lovel=20 hivel=90 lorand=0.25 hirand=0.5 seq_length=3 seq_position=2",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.lovel, 20);
                       EXPECT_EQ(r.hivel, 90);
                       EXPECT_FLOAT_EQ(r.lorand, 0.25f);
                       EXPECT_FLOAT_EQ(r.hirand, 0.5f);
                       EXPECT_EQ(r.seqLength, 3);
                       EXPECT_EQ(r.seqPosition, 2);
                   }},
        OpcodeCase{"Pitch", "pitch_keytrack=50 tune=-13 transpose=12 pitch_veltrack=100",
                   [](const RegionDescription& r) {
                       EXPECT_FLOAT_EQ(r.pitchKeytrack, 50.0f);
                       EXPECT_FLOAT_EQ(r.tune, -13.0f);
                       EXPECT_EQ(r.transpose, 12);
                       EXPECT_FLOAT_EQ(r.pitchVeltrack, 100.0f);
                   }},
        OpcodeCase{"AmplitudeAndVelocityCurve", "volume=-6 pan=-30 amp_veltrack=50 amp_velcurve_64=0.8 amp_velcurve_1=0.1",
                   [](const RegionDescription& r) {
                       EXPECT_FLOAT_EQ(r.volume, -6.0f);
                       EXPECT_FLOAT_EQ(r.pan, -30.0f);
                       EXPECT_FLOAT_EQ(r.ampVeltrack, 50.0f);
                       ASSERT_EQ(r.ampVelcurve.size(), 2u);
                       EXPECT_EQ(r.ampVelcurve[0].first, 1); // kept in velocity order
                       EXPECT_FLOAT_EQ(r.ampVelcurve[1].second, 0.8f);
                   }},
        OpcodeCase{"AmpEnvelopeWithVelocity", "ampeg_attack=0.5 ampeg_release=2 ampeg_sustain=40 ampeg_vel2attack=-0.25",
                   [](const RegionDescription& r) {
                       EXPECT_FLOAT_EQ(r.ampeg.attack, 0.5f);
                       EXPECT_FLOAT_EQ(r.ampeg.release, 2.0f);
                       EXPECT_FLOAT_EQ(r.ampeg.sustain, 40.0f);
                       EXPECT_FLOAT_EQ(r.ampeg.vel2attack, -0.25f);
                   }},
        OpcodeCase{"Triggers", "trigger=release rt_decay=6",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.trigger, TriggerMode::Release);
                       EXPECT_FLOAT_EQ(r.rtDecay, 6.0f);
                   }},
        OpcodeCase{"LoopAndPlayback", "loop_mode=loop_sustain loop_start=100 loop_end=900 offset=10 end=1000",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.loopMode, LoopMode::Sustain);
                       EXPECT_EQ(r.loopStart, 100);
                       EXPECT_EQ(r.loopEnd, 900);
                       EXPECT_EQ(r.offset, 10);
                       EXPECT_EQ(r.end, 1000);
                   }},
        OpcodeCase{"Groups", "group=3 off_by=4 off_mode=normal",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.group, 3);
                       EXPECT_EQ(r.offBy, 4);
                       EXPECT_EQ(r.offMode, OffMode::Normal);
                   }},
        OpcodeCase{"ControllerRangesAndTriggers", "locc1=10 hicc1=20 on_locc64=64 on_hicc64=127",
                   [](const RegionDescription& r) {
                       ASSERT_EQ(r.ccConditions.size(), 1u);
                       EXPECT_EQ(r.ccConditions[0], (std::array<std::int16_t, 3>{1, 10, 20}));
                       ASSERT_EQ(r.ccTriggers.size(), 1u);
                       EXPECT_EQ(r.ccTriggers[0], (std::array<std::int16_t, 3>{64, 64, 127}));
                   }},
        OpcodeCase{"Crossfades", "xfin_lovel=20 xfin_hivel=60 xfout_lokey=70 xfout_hikey=80 xf_velcurve=gain",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.xfinLovel, 20);
                       EXPECT_EQ(r.xfinHivel, 60);
                       EXPECT_EQ(r.xfoutLokey, 70);
                       EXPECT_EQ(r.xfoutHikey, 80);
                       EXPECT_EQ(r.xfVelcurve, CrossfadeCurve::Gain);
                   }},
        OpcodeCase{"FiltersAndEq", "fil_type=hpf_2p cutoff=500 resonance=6 cutoff2=2000 eq2_freq=800 eq2_gain=-3 eq2_bw=2",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.filters[0].type, FilterType::Highpass2);
                       EXPECT_FLOAT_EQ(r.filters[0].cutoff, 500.0f);
                       EXPECT_FLOAT_EQ(r.filters[0].resonance, 6.0f);
                       EXPECT_FLOAT_EQ(r.filters[1].cutoff, 2000.0f);
                       EXPECT_FLOAT_EQ(r.eqs[1].frequency, 800.0f);
                       EXPECT_FLOAT_EQ(r.eqs[1].gain, -3.0f);
                       EXPECT_FLOAT_EQ(r.eqs[1].bandwidth, 2.0f);
                   }},
        OpcodeCase{"ControllerModulationsUpTo511",
                   "volume_oncc7=-12 amplitude_oncc300=100 pan_oncc10=50 pitch_oncc305=8 cutoff_oncc258=1200 "
                   "resonance_oncc259=6 eq3_gain_oncc287=9 ampeg_release_oncc266=4 amplfo_depthcc1=3",
                   [](const RegionDescription& r) {
                       EXPECT_EQ(r.modulations.size(), 9u);
                       ASSERT_NE(FindMod(r, ModTarget::Volume, 7), nullptr);
                       EXPECT_FLOAT_EQ(FindMod(r, ModTarget::Volume, 7)->depth, -12.0f);
                       EXPECT_NE(FindMod(r, ModTarget::Amplitude, 300), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::Pan, 10), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::Pitch, 305), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::Cutoff, 258), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::Resonance, 259), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::Eq3Gain, 287), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::AmpegRelease, 266), nullptr);
                       EXPECT_NE(FindMod(r, ModTarget::AmplfoDepth, 1), nullptr);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SfzParser, HeadersInheritAndResetInOrder)
{
    TempFolder folder;
    const auto d = ParseText(folder, "<global> volume=-1 tune=5\n"
                                     "<master> volume=-2\n"
                                     "<group> lokey=10\n"
                                     "<region> sample=a.wav hikey=20\n"
                                     "<region> sample=b.wav lokey=30\n"
                                     "<group> hivel=50\n"        // the previous group's lokey is gone
                                     "<region> sample=c.wav\n"
                                     "<master>\n"                 // the master's volume is gone, the global's tune stays
                                     "<region> sample=d.wav\n");
    ASSERT_EQ(d.regions.size(), 4u);
    EXPECT_EQ(d.regions[0].lokey, 10);
    EXPECT_EQ(d.regions[0].hikey, 20);
    EXPECT_FLOAT_EQ(d.regions[0].volume, -2.0f);
    EXPECT_EQ(d.regions[1].lokey, 30);
    EXPECT_EQ(d.regions[2].lokey, 0);
    EXPECT_EQ(d.regions[2].hivel, 50);
    EXPECT_FLOAT_EQ(d.regions[3].volume, -1.0f);
    EXPECT_FLOAT_EQ(d.regions[3].tune, 5.0f);
    EXPECT_EQ(d.regions[3].hivel, 127);
}

TEST(SfzParser, DefinesIncludesCommentsDefaultPathAndSpacesInSampleNames)
{
    TempFolder folder;
    folder.WriteText("parts/keys.sfz", "#define $VEL 100\n<region> sample=Grand C4 soft.wav key=$KEY hivel=$VEL\n");
    const auto d = ParseText(folder, "// a comment line\n"
                                     "<control> default_path=samples\\piano\\ /* block\n"
                                     "comment */ set_cc7=127 set_hdcc300=0.25\n"
                                     "#define $KEY 62\n"
                                     "#include \"parts/keys.sfz\"\n"
                                     "<region> sample=x.wav lokey=$VEL // trailing comment\n");
    ASSERT_EQ(d.regions.size(), 2u);
    const auto& r = d.regions[0];
    EXPECT_EQ(r.sample, "samples/piano/Grand C4 soft.wav");
    EXPECT_EQ(fs::path(r.samplePath), folder.Path() / "samples/piano/Grand C4 soft.wav");
    EXPECT_EQ(r.pitchKeycenter, 62);
    EXPECT_EQ(r.hivel, 100);
    EXPECT_EQ(d.regions[1].lokey, 100); // a define from the included file stays defined
    ASSERT_EQ(d.initialControllers.size(), 2u);
    EXPECT_FLOAT_EQ(d.initialControllers[0].second, 1.0f);
    EXPECT_EQ(d.initialControllers[1].first, 300);
    EXPECT_FLOAT_EQ(d.initialControllers[1].second, 0.25f);
}

TEST(SfzParser, UnknownOpcodesAreReportedOnceWithTheirPlace)
{
    TempFolder folder;
    const auto d = ParseText(folder, "<group> sparkle=3\n<region> sample=a.wav\n<region> sample=b.wav sparkle=4\n<effect> type=reverb\n");
    EXPECT_EQ(d.regions.size(), 2u);
    ASSERT_EQ(d.warnings.size(), 2u);
    EXPECT_NE(d.warnings[0].find("inst.sfz:1: unknown opcode 'sparkle'"), std::string::npos) << d.warnings[0];
    EXPECT_NE(d.warnings[1].find("<effect>"), std::string::npos) << d.warnings[1];
}

struct ErrorCase
{
    const char* name;
    const char* text;
    int line;
    const char* reason;
};

class MalformedFile : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(MalformedFile, IsRefusedNamingFileAndLine)
{
    TempFolder folder;
    folder.WriteText("sub/bad.sfz", "<region> sample=a.wav\n<region> lokey=\n");
    try
    {
        ParseText(folder, GetParam().text);
        FAIL() << "accepted";
    }
    catch (const SfzError& e)
    {
        const std::string message = e.what();
        const std::string file = GetParam().line > 100 ? "bad.sfz:" : "inst.sfz:";
        const int line = GetParam().line % 100;
        EXPECT_NE(message.find(file + std::to_string(line) + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
}

// Lines above 100 are in the included sub/bad.sfz (line % 100).
INSTANTIATE_TEST_SUITE_P(
    Sfz, MalformedFile,
    ::testing::Values(ErrorCase{"UnclosedHeader", "<region> sample=a.wav\n<group\n", 2, "no closing '>'"},
                      ErrorCase{"UnknownHeader", "<regoin> sample=a.wav\n", 1, "unknown header <regoin>"},
                      ErrorCase{"MissingEquals", "<region> sample=a.wav\n\nlokey 40\n", 3, "expected opcode=value"},
                      ErrorCase{"BadNumber", "<region>\nsample=a.wav lokey=forty\n", 2, "lokey"},
                      ErrorCase{"BadEnum", "<region> sample=a.wav loop_mode=sometimes\n", 1, "loop mode"},
                      ErrorCase{"ErrorInsideInclude", "<group>\n#include \"sub/bad.sfz\"\n", 102, "lokey"},
                      ErrorCase{"MissingInclude", "\n#include \"none.sfz\"\n", 2, "cannot open included file"},
                      ErrorCase{"UnterminatedComment", "<region> sample=a.wav\n/* never closed\n", 2, "unterminated"},
                      ErrorCase{"OpcodeBeforeHeader", "sample=a.wav\n", 1, "before any header"},
                      ErrorCase{"SampleEscapesFolder", "<region>\nsample=../../etc/passwd\n", 2, "leaves the instrument folder"},
                      ErrorCase{"AbsoluteSample", "<region> sample=/tmp/x.wav\n", 1, "leaves the instrument folder"},
                      ErrorCase{"IncludeEscapesFolder", "#include \"sub/../../x.sfz\"\n", 1, "leaves the instrument folder"},
                      ErrorCase{"ControllerAbove511", "<region> sample=a.wav volume_oncc512=3\n", 1, "above 511"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SfzParser, IncludeCyclesStopAtTheDepthLimit)
{
    TempFolder folder;
    folder.WriteText("loop.sfz", "#include \"loop.sfz\"\n");
    EXPECT_THROW(ParseText(folder, "#include \"loop.sfz\"\n"), SfzError);
}

TEST(SfzParser, DefinesCannotGrowALineWithoutBound)
{
    TempFolder folder;
    std::string text = "#define $A0 xxxxxxxxxxxxxxxx\n";
    for (int i = 1; i < 20; ++i)
        text += "#define $A" + std::to_string(i) + " $A" + std::to_string(i - 1) + "$A" + std::to_string(i - 1) + "\n";
    text += "<region> sample=$A19.wav\n";
    EXPECT_THROW(ParseText(folder, text), SfzError);
}

// Random byte mutations of a valid file: the reader either accepts or refuses with SfzError,
// never crashes, hangs or throws anything else.
TEST(SfzParser, SurvivesRandomMutations)
{
    TempFolder folder;
    folder.WriteText("inc.sfz", "<region> sample=b.wav key=61\n");
    const std::string valid = "<control> default_path=s/ set_cc64=0\n#define $K 60\n<global> volume=-3 amp_veltrack=80\n"
                              "<group> lovel=1 hivel=64 trigger=attack\n<region> sample=a.wav key=$K loop_mode=loop_continuous\n"
                              "#include \"inc.sfz\"\n<region> sample=c.wav on_locc64=64 on_hicc64=127 cutoff_oncc258=1200\n";
    std::mt19937 random(1234);
    const std::string alphabet = "<>=$#/*\"\n .-_09azAZ";
    int accepted = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::string text = valid;
        const int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            const std::size_t at = random() % text.size();
            switch (random() % 3)
            {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
            if (text.empty())
                text = "<";
        }
        try
        {
            ParseText(folder, text);
            ++accepted;
        }
        catch (const SfzError&)
        {
        }
    }
    EXPECT_GT(accepted, 0);
}

} // namespace
} // namespace Quorvel::sfz::test
