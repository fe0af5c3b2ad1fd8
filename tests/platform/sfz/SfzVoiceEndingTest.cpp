// How voices end when something other than their own release ends them: stolen at the
// polyphony, cut by off_by, release-triggered voices whose samples loop, and held notes that
// have decayed to silence.
#include "SfzTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace Quorvel::sfz::test {
namespace {

constexpr double kRate = 48000.0;

std::size_t At(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

struct AbruptEndCase
{
    const char* name;
    int voices;             // polyphony
    const char* instrument; // sfz text over s.wav (a 220 Hz sine)
    int heldKeys[8];        // struck first, held (0 ends the list); the first one is cut mid-swing
    int newKeys[8];         // struck together once the held ones sound
};

void PrintTo(const AbruptEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class AbruptVoiceEnd : public ::testing::TestWithParam<AbruptEndCase> {};

// The voices that make room fade out over a few milliseconds: no sample of the mix jumps
// further than the held notes' own waveforms do.
TEST_P(AbruptVoiceEnd, FadesInsteadOfClicking)
{
    const AbruptEndCase& c = GetParam();
    TempFolder folder;
    SineSpec spec;
    spec.frequency = 220.0;
    spec.seconds = 3.0;
    WriteSine(folder.Path() / "s.wav", spec);
    Engine engine(kRate, c.voices);
    ASSERT_TRUE(engine.Load(folder.WriteText("inst.sfz", c.instrument)));
    for (int key : c.heldKeys)
        if (key != 0)
            engine.Send(NoteOn(key, 127));
    const auto before = engine.Render(0.2);
    const double ownStep = LargestStep(before, At(0.1), before.size());
    ASSERT_GT(ownStep, 0.0);
    for (int key : c.newKeys)
        if (key != 0)
            engine.Send(NoteOn(key, 127));
    auto joined = before;
    const auto after = engine.Render(0.1);
    joined.insert(joined.end(), after.begin(), after.end());
    // The new notes start from their samples' first frame (a sine at zero) and lie no higher than
    // the held ones: only an ended voice could jump.
    EXPECT_LE(LargestStep(joined, before.size(), joined.size()), 1.5 * ownStep);
    EXPECT_LE(engine.ActiveVoices(), c.voices);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, AbruptVoiceEnd,
    ::testing::Values(
        AbruptEndCase{"StolenAtThePolyphony", 2, "<region> sample=s.wav amp_veltrack=0 volume=-6\n", {60, 57}, {55}},
        AbruptEndCase{"BurstOfSteals", 4, "<region> sample=s.wav amp_veltrack=0 volume=-12\n", {60, 62, 64, 57},
                      {45, 48, 50, 52}},
        AbruptEndCase{"OffByFast", 8,
                      "<region> sample=s.wav key=60 group=1 off_by=2 amp_veltrack=0\n"
                      "<region> sample=s.wav key=57 group=2 amp_veltrack=0 volume=-6\n",
                      {60}, {57}}),
    [](const auto& info) { return std::string(info.param.name); });

// Half a second of a 480 Hz sine whose file loop holds whole periods (0.1 s to its end).
void WriteLoopingSine(const std::filesystem::path& path)
{
    SineSpec loop;
    loop.frequency = 480.0;
    loop.seconds = 0.5;
    loop.loopStart = 4800;
    loop.loopEnd = 23999;
    WriteSine(path, loop);
}

struct LoopingReleaseCase
{
    const char* name;
    const char* opcodes;
};

void PrintTo(const LoopingReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoopingReleaseSample : public ::testing::TestWithParam<LoopingReleaseCase> {};

// No key holds a release-triggered voice: its sample plays once and the voice ends, where a
// looping one would play until stolen.
TEST_P(LoopingReleaseSample, EndsWithItsSample)
{
    TempFolder folder;
    WriteLoopingSine(folder.Path() / "loop.wav");
    SineSpec attack;
    attack.seconds = 0.3;
    WriteSine(folder.Path() / "attack.wav", attack);
    Engine engine(kRate);
    ASSERT_TRUE(engine.Load(folder.WriteText(
        "inst.sfz", std::string("<region> sample=attack.wav key=60 ampeg_release=0.01\n"
                                "<region> sample=loop.wav key=60 trigger=release ampeg_release=0.01 ") +
                        GetParam().opcodes + "\n")));
    engine.Send(NoteOn(60, 127));
    engine.Render(0.1);
    engine.Send(NoteOff(60));
    const auto out = engine.Render(0.2);
    EXPECT_GT(Rms(out, At(0.05), At(0.15)), 0.1) << "the release sample plays";
    engine.Render(0.5);
    EXPECT_EQ(engine.ActiveVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopingReleaseSample,
                         ::testing::Values(LoopingReleaseCase{"FileLoop", ""},
                                           LoopingReleaseCase{"Continuous", "loop_mode=loop_continuous"},
                                           LoopingReleaseCase{"Sustain", "loop_mode=loop_sustain"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A held note whose looped sample decays to silence through its envelope (sustain 0) ends its
// voice there, key still down: it does not keep a voice, inaudible, until the key is let go. A
// sustain above 0 holds it, as before.
TEST(SfzVoiceEnding, HeldLoopDecayedToSilenceFreesItsVoice)
{
    TempFolder folder;
    WriteLoopingSine(folder.Path() / "loop.wav");
    for (const char* sustain : {"0", "20"})
    {
        SCOPED_TRACE(std::string("ampeg_sustain=") + sustain);
        Engine engine(kRate);
        ASSERT_TRUE(engine.Load(folder.WriteText(
            "inst.sfz", std::string("<region> sample=loop.wav key=60 loop_mode=loop_continuous ampeg_decay=0.5 "
                                    "ampeg_sustain=") + sustain + "\n")));
        engine.Send(NoteOn(60, 127));
        const auto early = engine.Render(0.2);
        EXPECT_GT(Rms(early, 0, At(0.05)), 0.05) << "the note sounds";
        engine.Render(1.0); // past the decay's reach, past the sample's end, key down
        EXPECT_EQ(engine.ActiveVoices(), std::string(sustain) == "0" ? 0 : 1);
    }
}

// A release region whose amplitude is at zero (its level control turned down) starts no voice,
// so it never takes one from the notes; turned up, it plays.
TEST(SfzVoiceEnding, ReleaseRegionTurnedDownTakesNoVoice)
{
    TempFolder folder;
    SineSpec spec;
    WriteSine(folder.Path() / "s.wav", spec);
    Engine engine(kRate);
    ASSERT_TRUE(engine.Load(folder.WriteText("inst.sfz", "<region> sample=s.wav key=60 ampeg_release=0.01\n"
                                                         "<region> sample=s.wav key=60 trigger=release amplitude=0 "
                                                         "amplitude_oncc300=100\n")));
    for (double level : {0.0, 1.0})
    {
        engine.Set(300, level);
        engine.Send(NoteOn(60, 127));
        engine.Render(0.05);
        engine.Send(NoteOff(60));
        engine.Render(0.1);
        EXPECT_EQ(engine.ActiveVoices(), level > 0.0 ? 1 : 0) << "level " << level;
        engine.Send(ControlChange(120, 0));
        engine.Render(0.01);
    }
}

} // namespace
} // namespace Quorvel::sfz::test
