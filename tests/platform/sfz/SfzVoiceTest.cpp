// What a player of the engine hears: pitch, velocity layers, loops, triggers, pedal, groups,
// controls and voice limits, measured on rendered sine samples.

#include "SfzTestSupport.h"

#include <gtest/gtest.h>

namespace Quorvel::sfz::test {
namespace {

constexpr double kRate = 48000.0;

struct Fixture
{
    TempFolder folder;

    void Sine(const std::string& name, double frequency, double seconds = 2.0, int rate = 48000)
    {
        SineSpec spec;
        spec.frequency = frequency;
        spec.seconds = seconds;
        spec.sampleRate = rate;
        WriteSine(folder.Path() / name, spec);
    }
    fs::path Sfz(const std::string& text) const { return folder.WriteText("inst.sfz", text); }
};

std::size_t At(double seconds, double rate = kRate)
{
    return static_cast<std::size_t>(seconds * rate);
}

// --- Pitch ---

struct PitchCase
{
    const char* name;
    const char* opcodes;
    int fileRate;
    double hostRate;
    int key;
    double expected;
};

class Pitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(Pitch, FollowsKeyCentreTuneAndRates)
{
    const PitchCase& c = GetParam();
    Fixture f;
    f.Sine("s.wav", 440.0, 2.0, c.fileRate);
    Engine engine(c.hostRate);
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav pitch_keycenter=69 ") + c.opcodes)));
    engine.Send(NoteOn(c.key, 127));
    const auto out = engine.Render(0.5);
    const double measured = ZeroCrossingFrequency(out, c.hostRate, At(0.05, c.hostRate), At(0.45, c.hostRate));
    EXPECT_NEAR(measured, c.expected, c.expected * 2e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, Pitch,
    ::testing::Values(PitchCase{"AtKeyCentre", "", 48000, 48000, 69, 440.0},
                      PitchCase{"OctaveUp", "", 48000, 48000, 81, 880.0},
                      PitchCase{"FifthDown", "", 48000, 48000, 62, 440.0 * std::pow(2.0, -7.0 / 12.0)},
                      PitchCase{"TuneCents", "tune=50", 48000, 48000, 69, 440.0 * std::pow(2.0, 50.0 / 1200.0)},
                      PitchCase{"Transpose", "transpose=-12", 48000, 48000, 81, 440.0},
                      PitchCase{"NoKeytrack", "pitch_keytrack=0", 48000, 48000, 81, 440.0},
                      PitchCase{"HalfKeytrack", "pitch_keytrack=50", 48000, 48000, 81, 440.0 * std::pow(2.0, 0.5)},
                      PitchCase{"Host44k", "", 48000, 44100, 69, 440.0},
                      PitchCase{"File44kHost96k", "", 44100, 96000, 72, 440.0 * std::pow(2.0, 3.0 / 12.0)},
                      PitchCase{"Host192k", "tune=-30", 48000, 192000, 64, 440.0 * std::pow(2.0, -530.0 / 1200.0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SfzVoice, CubicInterpolationKeepsTheToneClean)
{
    Fixture f;
    f.Sine("s.wav", 1000.0, 1.0, 44100);
    Engine engine(48000.0);
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav pitch_keycenter=60\n")));
    engine.Send(NoteOn(67, 127)); // a fifth up: fractional steps on every frame
    const auto out = engine.Render(0.5);
    const double expected = 1000.0 * std::pow(2.0, 7.0 / 12.0);
    const std::size_t from = At(0.1), to = At(0.4);
    EXPECT_LT(ResidualAfterSineFitDb(out, expected, kRate, from, to), -80.0); // linear interpolation gives about -50 dB here
}

// --- Velocity ---

TEST(SfzVoice, VelocityLayersPickTheirRegion)
{
    Fixture f;
    f.Sine("soft.wav", 300.0);
    f.Sine("loud.wav", 600.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<group> key=60 amp_veltrack=0\n"
                                  "<region> sample=soft.wav hivel=63\n<region> sample=loud.wav lovel=64\n")));
    for (int velocity : {20, 63, 64, 120})
    {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(60, velocity));
        const auto out = engine.Render(0.2);
        const bool loud = velocity >= 64;
        EXPECT_NEAR(ToneMagnitude(out, loud ? 600 : 300, kRate, At(0.02), At(0.2)), 0.5, 0.01) << velocity;
        EXPECT_LT(ToneMagnitude(out, loud ? 300 : 600, kRate, At(0.02), At(0.2)), 0.005) << velocity;
    }
}

TEST(SfzVoice, VelocityCrossfadeKeepsPowerConstant)
{
    Fixture f;
    f.Sine("a.wav", 300.0);
    f.Sine("b.wav", 600.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<group> key=60 amp_veltrack=0\n"
                                  "<region> sample=a.wav xfout_lovel=40 xfout_hivel=80\n"
                                  "<region> sample=b.wav xfin_lovel=40 xfin_hivel=80\n")));
    double previousB = -1.0;
    for (int velocity : {30, 50, 60, 70, 90})
    {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(60, velocity));
        const auto out = engine.Render(0.2);
        const double a = ToneMagnitude(out, 300, kRate, At(0.02), At(0.2)) / 0.5;
        const double b = ToneMagnitude(out, 600, kRate, At(0.02), At(0.2)) / 0.5;
        EXPECT_NEAR(a * a + b * b, 1.0, 0.01) << velocity;
        EXPECT_GT(b, previousB) << velocity;
        previousB = b;
        if (velocity == 60)
        {
            EXPECT_NEAR(a, std::sqrt(0.5), 0.01);
        }
    }
}

struct VelocityGainCase
{
    const char* name;
    const char* opcodes;
    int velocity;
    double expectedDb; // relative to velocity 127
};

class VelocityGain : public ::testing::TestWithParam<VelocityGainCase>
{
};

TEST_P(VelocityGain, FollowsVeltrackAndCurve)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav key=60 ") + GetParam().opcodes + "\n")));
    engine.Send(NoteOn(60, 127));
    const double full = Rms(engine.Render(0.2), At(0.05));
    engine.Send(ControlChange(120, 0));
    engine.Send(NoteOn(60, GetParam().velocity));
    const double soft = Rms(engine.Render(0.2), At(0.05));
    EXPECT_NEAR(DbRatio(soft, full), GetParam().expectedDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, VelocityGain,
    ::testing::Values(VelocityGainCase{"DefaultSquareLaw", "", 64, 40.0 * std::log10(64.0 / 127.0)},
                      VelocityGainCase{"NoTracking", "amp_veltrack=0", 30, 0.0},
                      VelocityGainCase{"HalfTracking", "amp_veltrack=50", 1, 20.0 * std::log10(0.5 + 0.5 / (127.0 * 127.0))},
                      VelocityGainCase{"CurvePoint", "amp_velcurve_64=0.5", 64, 20.0 * std::log10(0.5)},
                      VelocityGainCase{"CurveBetweenPoints", "amp_velcurve_100=0.5", 50, 20.0 * std::log10(0.25)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Loops and playback ---

struct LoopCase
{
    const char* name;
    const char* opcodes;
    bool fileLoop;
    double releaseAt; // note-off time, < 0 for none
    bool soundsAtOneSecond;
};

class Loop : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P(Loop, PlaysOnOnlyWhereTheModeSays)
{
    const LoopCase& c = GetParam();
    Fixture f;
    SineSpec spec;
    spec.seconds = 0.1; // exactly 44 cycles, so a whole-sample loop is seamless
    spec.sampleRate = 48000;
    if (c.fileLoop)
        spec.loopStart = 0, spec.loopEnd = 4799;
    WriteSine(f.folder.Path() / "short.wav", spec);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=short.wav key=60 pitch_keycenter=60 ampeg_release=3 ") + c.opcodes)));
    engine.Send(NoteOn(60, 127));
    std::vector<float> out;
    if (c.releaseAt > 0)
    {
        out = engine.Render(c.releaseAt);
        engine.Send(NoteOff(60));
    }
    const auto rest = engine.Render(1.2 - double(out.size()) / kRate);
    out.insert(out.end(), rest.begin(), rest.end());
    const double late = Rms(out, At(0.95), At(1.05));
    if (c.soundsAtOneSecond)
    {
        EXPECT_GT(late, 0.02); // a 3 s release is still audible
        EXPECT_NEAR(ZeroCrossingFrequency(out, kRate, At(0.9), At(1.1)), 440.0, 0.2);
    }
    else
    {
        EXPECT_LT(late, 1e-4);
    }
    EXPECT_GT(Rms(out, At(0.01), At(0.09)), 0.3); // every mode plays the sample itself
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, Loop,
    ::testing::Values(LoopCase{"NoLoop", "loop_mode=no_loop", true, -1, false},
                      LoopCase{"Continuous", "loop_mode=loop_continuous loop_start=0 loop_end=4799", false, -1, true},
                      LoopCase{"FromTheFile", "", true, -1, true},
                      LoopCase{"FileLoopOverridden", "loop_mode=no_loop", true, -1, false},
                      LoopCase{"ContinuousDuringRelease", "loop_mode=loop_continuous", true, 0.5, true},
                      LoopCase{"SustainEndsAtRelease", "loop_mode=loop_sustain", true, 0.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Past its loop's end a voice reads the loop's start, never the samples after the end (here the
// file's silent padding, where the loop's start holds the sine's peak): across a dozen wraps the
// tone stays as clean as the cubic makes it, at pitch steps that read through each vector
// path's windows and gathers.
class LoopSeam : public ::testing::TestWithParam<int>
{
};

TEST_P(LoopSeam, WrapsWithoutAStep)
{
    const int key = GetParam();
    Fixture f;
    SineSpec spec;
    spec.frequency = 480.0; // 100 samples a cycle
    spec.seconds = 4825.5 / 48000.0; // 4,825 samples: the loop [25, 4825) holds 48 cycles from a peak on
    WriteSine(f.folder.Path() / "short.wav", spec);
    Engine engine;
    ASSERT_TRUE(engine.Load(
        f.Sfz("<region> sample=short.wav key=" + std::to_string(key) +
              " pitch_keycenter=60 loop_mode=loop_continuous loop_start=25 loop_end=4824")));
    engine.Send(NoteOn(key, 127));
    const std::vector<float> out = engine.Render(0.6);
    const double frequency = 480.0 * std::pow(2.0, (key - 60) / 12.0);
    EXPECT_LT(ResidualAfterSineFitDb(out, frequency, kRate, At(0.05), At(0.6)), -90.0);
}

INSTANTIATE_TEST_SUITE_P(Sfz, LoopSeam, ::testing::Values(60, 61, 67, 70, 72, 79),
                         [](const auto& info) { return "key" + std::to_string(info.param); });

TEST(SfzVoice, OneShotIgnoresNoteOffAndOffsetEndBoundThePlayback)
{
    Fixture f;
    f.Sine("s.wav", 440.0, 1.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=60 loop_mode=one_shot\n"
                                  "<region> sample=s.wav key=62 offset=24000 end=33599\n")));
    engine.Send(NoteOn(60, 127));
    engine.Render(0.1);
    engine.Send(NoteOff(60));
    const auto oneShot = engine.Render(0.5);
    EXPECT_GT(Rms(oneShot, At(0.3), At(0.35)), 0.3);

    engine.Send(ControlChange(120, 0));
    engine.Send(NoteOn(62, 127));
    const auto bounded = engine.Render(0.4);
    EXPECT_GT(Rms(bounded, At(0.01), At(0.19)), 0.3);
    EXPECT_LT(Rms(bounded, At(0.21)), 1e-4); // 9600 frames from the middle of the sample
}

// --- Release triggers, pedal, noises ---

struct ReleaseFixture : Fixture
{
    Engine engine;
    ReleaseFixture(const std::string& releaseOpcodes = "")
    {
        Sine("attack.wav", 440.0);
        Sine("release.wav", 880.0);
        Sine("noise.wav", 1500.0, 0.5);
        EXPECT_TRUE(engine.Load(Sfz("<region> sample=attack.wav key=69 ampeg_release=0.05 amp_veltrack=0\n"
                                    "<region> sample=release.wav key=69 trigger=release amp_veltrack=0 " +
                                    releaseOpcodes +
                                    "\n<region> sample=noise.wav lokey=-1 hikey=-1 on_locc64=64 on_hicc64=127\n")));
    }
    double Release(const std::vector<float>& out, double from, double to)
    {
        return ToneMagnitude(out, 880.0, kRate, At(from), At(to));
    }
};

TEST(SfzVoice, ReleaseTriggerAnswersTheNoteOff)
{
    ReleaseFixture f;
    f.engine.Send(NoteOn(69, 100));
    auto out = f.engine.Render(0.3);
    EXPECT_LT(f.Release(out, 0.0, 0.3), 0.001);
    f.engine.Send(NoteOff(69));
    out = f.engine.Render(0.3);
    EXPECT_NEAR(f.Release(out, 0.1, 0.3), 0.5, 0.02);
    EXPECT_LT(ToneMagnitude(out, 440.0, kRate, At(0.1), At(0.3)), 0.001);
}

TEST(SfzVoice, NoteOffWithoutNoteOnIsIgnored)
{
    ReleaseFixture f;
    f.engine.Send(NoteOff(69));
    f.engine.Send(NoteOff(12));
    const auto out = f.engine.Render(0.2);
    EXPECT_EQ(f.engine.ActiveVoices(), 0);
    EXPECT_LT(Rms(out), 1e-6);
}

TEST(SfzVoice, RtDecayLowersReleaseSamplesOfLongNotes)
{
    ReleaseFixture f("rt_decay=10");
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(0.1);
    f.engine.Send(NoteOff(69));
    const double shortHeld = f.Release(f.engine.Render(0.3), 0.1, 0.3);
    f.engine.Send(ControlChange(120, 0));
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(1.1);
    f.engine.Send(NoteOff(69));
    const double longHeld = f.Release(f.engine.Render(0.3), 0.1, 0.3);
    // Held about one second longer: about 10 dB lower (block granularity: 5 ms).
    EXPECT_NEAR(DbRatio(longHeld, shortHeld), -10.0, 0.3);
}

TEST(SfzVoice, SustainPedalHoldsNotesAndDefersReleaseSamples)
{
    ReleaseFixture f;
    f.engine.Send(ControlChange(64, 127));
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(0.2);
    f.engine.Send(NoteOff(69));
    auto held = f.engine.Render(0.5);
    EXPECT_NEAR(ToneMagnitude(held, 440.0, kRate, At(0.2), At(0.5)), 0.5, 0.01);
    EXPECT_LT(f.Release(held, 0.0, 0.5), 0.001);

    f.engine.Send(ControlChange(64, 5)); // within the pedal's slack: fully up
    auto after = f.engine.Render(0.4);
    EXPECT_LT(ToneMagnitude(after, 440.0, kRate, At(0.2), At(0.4)), 0.001);
    EXPECT_NEAR(f.Release(after, 0.1, 0.4), 0.5, 0.02);
}

TEST(SfzVoice, HalfPedalDampsHeldNotesPartlyUntilLiftedFurther)
{
    auto levelAfterLift = [](int pedal, int laterPedal) {
        ReleaseFixture f;
        f.engine.Send(ControlChange(64, 127));
        f.engine.Send(NoteOn(69, 100));
        f.engine.Render(0.1);
        f.engine.Send(NoteOff(69));
        f.engine.Render(0.1);
        f.engine.Send(ControlChange(64, pedal));
        auto out = f.engine.Render(0.3);
        if (laterPedal >= 0)
        {
            f.engine.Send(ControlChange(64, laterPedal));
            out = f.engine.Render(0.3);
        }
        return ToneMagnitude(out, 440.0, kRate, At(0.2), At(0.3));
    };
    const double half = levelAfterLift(40, -1);
    const double deeper = levelAfterLift(55, -1);
    EXPECT_LT(levelAfterLift(0, -1), 1e-4);          // pedal up: the region's 50 ms release
    EXPECT_GT(half, 0.02);                           // half down: still ringing after 0.3 s
    EXPECT_LT(half, 0.4);                            // but fading
    EXPECT_GT(deeper, half);                         // the deeper, the longer
    EXPECT_LT(levelAfterLift(40, 0), 1e-4);          // lifting further damps at once
}

TEST(SfzVoice, KeysStillDownAtPedalUpKeepSounding)
{
    ReleaseFixture f;
    f.engine.Send(ControlChange(64, 127));
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(0.1);
    f.engine.Send(ControlChange(64, 0));
    const auto out = f.engine.Render(0.3);
    EXPECT_NEAR(ToneMagnitude(out, 440.0, kRate, At(0.1), At(0.3)), 0.5, 0.01);
    EXPECT_LT(f.Release(out, 0.0, 0.3), 0.001);
}

TEST(SfzVoice, PedalNoiseStartsWhenTheControllerEntersItsRange)
{
    ReleaseFixture f;
    auto noiseVoices = [&](std::initializer_list<int> values) {
        for (int v : values)
            f.engine.Send(ControlChange(64, v));
        f.engine.Render(0.02);
        return f.engine.ActiveVoices();
    };
    EXPECT_EQ(noiseVoices({0, 20, 70}), 1);
    EXPECT_EQ(noiseVoices({90, 127, 100}), 1); // still inside the range: no new noise
    EXPECT_EQ(noiseVoices({10, 127}), 2);
    const auto out = f.engine.Render(0.1);
    EXPECT_GT(ToneMagnitude(out, 1500.0, kRate), 0.3);
}

// --- Groups, sequences, randomness ---

TEST(SfzVoice, OffByGroupsSilenceEachOther)
{
    Fixture f;
    f.Sine("open.wav", 440.0);
    f.Sine("closed.wav", 880.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=open.wav key=60 group=1 off_by=2 amp_veltrack=0\n"
                                  "<region> sample=closed.wav key=62 group=2 amp_veltrack=0\n")));
    engine.Send(NoteOn(60, 100));
    auto out = engine.Render(0.1);
    EXPECT_NEAR(ToneMagnitude(out, 440.0, kRate, At(0.02)), 0.5, 0.01);
    engine.Send(NoteOn(62, 100));
    out = engine.Render(0.2);
    EXPECT_LT(ToneMagnitude(out, 440.0, kRate, At(0.02)), 0.001); // fast off: a few ms
    EXPECT_NEAR(ToneMagnitude(out, 880.0, kRate, At(0.02)), 0.5, 0.01);
    EXPECT_EQ(engine.ActiveVoices(), 1);
}

TEST(SfzVoice, SelfOffByRetriggersWithoutStackingButKeepsSiblings)
{
    Fixture f;
    f.Sine("a.wav", 440.0);
    f.Sine("b.wav", 660.0);
    Engine engine;
    // Two regions of one note in the same self-silencing group: a new strike ends the old pair only.
    ASSERT_TRUE(engine.Load(f.Sfz("<group> key=60 group=5 off_by=5\n<region> sample=a.wav\n<region> sample=b.wav\n")));
    engine.Send(NoteOn(60, 100));
    engine.Render(0.05);
    EXPECT_EQ(engine.ActiveVoices(), 2);
    engine.Send(NoteOn(60, 100));
    engine.Render(0.1);
    EXPECT_EQ(engine.ActiveVoices(), 2);
}

TEST(SfzVoice, RoundRobinAlternatesAndRandomLayersSplitTheNotes)
{
    Fixture f;
    f.Sine("one.wav", 440.0);
    f.Sine("two.wav", 660.0);
    f.Sine("lo.wav", 300.0);
    f.Sine("hi.wav", 900.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<group> key=60 seq_length=2\n"
                                  "<region> sample=one.wav seq_position=1\n<region> sample=two.wav seq_position=2\n"
                                  "<group> key=62\n<region> sample=lo.wav hirand=0.5\n<region> sample=hi.wav lorand=0.5\n")));
    for (int strike = 0; strike < 4; ++strike)
    {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(60, 127));
        const auto out = engine.Render(0.1);
        const bool first = strike % 2 == 0;
        EXPECT_GT(ToneMagnitude(out, first ? 440 : 660, kRate, At(0.02)), 0.4) << strike;
        EXPECT_LT(ToneMagnitude(out, first ? 660 : 440, kRate, At(0.02)), 0.01) << strike;
    }
    int low = 0, high = 0;
    for (int strike = 0; strike < 40; ++strike)
    {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(62, 127));
        const auto out = engine.Render(0.03);
        EXPECT_EQ(engine.ActiveVoices(), 1);
        low += ToneMagnitude(out, 300, kRate, At(0.005)) > 0.2;
        high += ToneMagnitude(out, 900, kRate, At(0.005)) > 0.2;
    }
    EXPECT_EQ(low + high, 40);
    EXPECT_GT(low, 8);
    EXPECT_GT(high, 8);
}

TEST(SfzVoice, ControllerRangesGateRegions)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=60 locc1=64 hicc1=127\n")));
    engine.Send(NoteOn(60, 100));
    engine.Render(0.02);
    EXPECT_EQ(engine.ActiveVoices(), 0);
    engine.Send(NoteOff(60));
    engine.Send(ControlChange(1, 100));
    engine.Send(NoteOn(60, 100));
    engine.Render(0.02);
    EXPECT_EQ(engine.ActiveVoices(), 1);
}

// --- Controls ---

struct ControlCase
{
    const char* name;
    const char* opcodes;
    int id;
    double value;
    double expectedDb; // level change of the 440 Hz tone; kSilent: none left
};

constexpr double kSilent = -1000.0;

class Control : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P(Control, MovesTheSoundAsBound)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav key=69 amp_veltrack=0 ") + GetParam().opcodes + "\n")));
    engine.Send(NoteOn(69, 127));
    const double before = ToneMagnitude(engine.Render(0.2), 440.0, kRate, At(0.05));
    engine.Set(GetParam().id, GetParam().value);
    const double after = ToneMagnitude(engine.Render(0.2), 440.0, kRate, At(0.05));
    if (GetParam().expectedDb == kSilent)
        EXPECT_LT(after, before * 1e-6);
    else
        EXPECT_NEAR(DbRatio(after, before), GetParam().expectedDb, 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, Control,
    ::testing::Values(ControlCase{"EngineVolume", "", 284, 64.0 / 82.0, -6.0},
                      ControlCase{"EngineVolumeFloor", "", 284, 0.0, kSilent},
                      ControlCase{"VolumeOnController", "volume_oncc302=-20", 302, 0.5, -10.0},
                      ControlCase{"AmplitudeOnController", "amplitude=50 amplitude_oncc300=50", 300, 1.0, 6.02},
                      // Two-pole low-pass at 200 Hz: 440 Hz lies 13.9 dB down; four octaves higher it passes.
                      ControlCase{"Cutoff", "cutoff=200 cutoff_oncc258=4800", 258, 1.0, 13.87},
                      ControlCase{"EqGain", "eq1_freq=440 eq1_gain_oncc275=12", 275, 0.5, 6.0},
                      ControlCase{"UnboundControlDoesNothing", "", 400, 1.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ControlPitchCase
{
    const char* name;
    const char* opcodes;
    std::uint32_t word; // 0: use the parameter
    int id;
    double value;
    double cents;
};

class ControlPitch : public ::testing::TestWithParam<ControlPitchCase>
{
};

TEST_P(ControlPitch, ShiftsThePitch)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav pitch_keycenter=69 ") + GetParam().opcodes + "\n")));
    if (GetParam().word)
        engine.Send(GetParam().word);
    else
        engine.Set(GetParam().id, GetParam().value);
    engine.Send(NoteOn(69, 127));
    const auto out = engine.Render(0.3);
    EXPECT_NEAR(ZeroCrossingFrequency(out, kRate, At(0.05)), 440.0 * std::pow(2.0, GetParam().cents / 1200.0), 0.15);
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, ControlPitch,
    ::testing::Values(ControlPitchCase{"Coarse", "", 0, 281, 0.5 + 3.0 / 24.0, 300.0},
                      ControlPitchCase{"Fine", "", 0, 282, 0.75, 50.0},
                      ControlPitchCase{"BendParameter", "", 0, 283, 1.0, 200.0},
                      ControlPitchCase{"BendMessageDown", "bend_down=-1200", 0x000000E0u, 0, 0, -1200.0},
                      ControlPitchCase{"PitchOnController", "pitch_oncc305=-8", 0, 305, 1.0, -8.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A held voice follows every pitch source that moves under it, and goes back when it returns:
// between moves it keeps what it last computed.
TEST_P(ControlPitch, MovesAHeldNoteAndBack)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav pitch_keycenter=69 ") + GetParam().opcodes + "\n")));
    engine.Send(NoteOn(69, 127));
    const auto before = engine.Render(0.3);
    if (GetParam().word)
        engine.Send(GetParam().word);
    else
        engine.Set(GetParam().id, GetParam().value);
    const auto moved = engine.Render(0.3);
    if (GetParam().word)
        engine.Send(0x004000E0u); // bend centred
    else
        engine.Set(GetParam().id, GetParam().id == 305 ? 0.0 : 0.5);
    const auto back = engine.Render(0.3);
    EXPECT_NEAR(ZeroCrossingFrequency(before, kRate, At(0.05)), 440.0, 0.15);
    EXPECT_NEAR(ZeroCrossingFrequency(moved, kRate, At(0.05)), 440.0 * std::pow(2.0, GetParam().cents / 1200.0), 0.15);
    EXPECT_NEAR(ZeroCrossingFrequency(back, kRate, At(0.05)), 440.0, 0.15);
}

// The filter envelope moves the cutoff under a held note with no controller moving: a two-pole
// low-pass opening from 200 Hz to 3.2 kHz over half a second lets the 440 Hz tone through.
TEST(SfzVoice, FilterEnvelopeSweepsTheCutoffOfAHeldNote)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=69 amp_veltrack=0 fil_type=lpf_2p cutoff=200 "
                                  "fileg_depth=4800 fileg_attack=0.5 fileg_sustain=100\n")));
    engine.Send(NoteOn(69, 127));
    const auto out = engine.Render(1.0);
    const double closed = ToneMagnitude(out, 440.0, kRate, At(0.01), At(0.06));
    const double open = ToneMagnitude(out, 440.0, kRate, At(0.7), At(0.95));
    EXPECT_GT(DbRatio(open, closed), 10.0);
}

// An LFO held at zero depth keeps running: raised by its controller 0.304 s into a note, a 5 Hz
// vibrato is half a cycle on (the pitch falling), not where the note began (the pitch rising).
TEST(SfzVoice, LfoHeldAtZeroDepthKeepsItsPhase)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav pitch_keycenter=69 pitchlfo_freq=5 pitchlfo_depth_oncc285=100\n")));
    engine.Send(NoteOn(69, 127));
    engine.Render(0.3); // 57 blocks of 256 frames
    engine.Set(285, 1.0);
    const auto out = engine.Render(0.05);
    EXPECT_LT(ZeroCrossingFrequency(out, kRate, 0, At(0.04)), 440.0 * std::pow(2.0, -30.0 / 1200.0));
}

TEST(SfzVoice, InitialControllersComeFromTheFile)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<control> set_hdcc300=0.5\n<region> sample=s.wav key=69 amp_veltrack=0 amplitude=0 amplitude_oncc300=100\n")));
    engine.Send(NoteOn(69, 127));
    EXPECT_NEAR(ToneMagnitude(engine.Render(0.2), 440.0, kRate, At(0.05)), 0.25, 0.005);
}

TEST(SfzVoice, StereoSamplesFollowWidthAndPan)
{
    Fixture f;
    SineSpec spec;
    spec.channels = 2;
    WriteSine(f.folder.Path() / "st.wav", spec);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=st.wav key=60 amp_veltrack=0 width=0\n"
                                  "<region> sample=st.wav key=62 amp_veltrack=0 pan=100\n")));
    auto level = [&](int key, bool right) {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(key, 127));
        return ToneMagnitude(engine.Render(0.1, right), 440.0, kRate, At(0.02));
    };
    EXPECT_NEAR(level(60, false), 0.375, 0.005); // mono sum of 0.5 and 0.25
    EXPECT_NEAR(level(60, true), 0.375, 0.005);
    EXPECT_LT(level(62, false), 1e-4);
    EXPECT_NEAR(level(62, true), 0.25, 0.005);
}

// --- Voices ---

TEST(SfzVoice, StealingTakesTheOldestReleasedVoiceFirst)
{
    Fixture f;
    f.Sine("s.wav", 440.0, 4.0);
    Engine engine(kRate, 4);
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav pitch_keycenter=69 ampeg_release=5 amp_veltrack=0\n")));
    const int keys[] = {60, 62, 64, 65, 67};
    auto frequency = [](int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); };
    for (int i = 0; i < 4; ++i)
        engine.Send(NoteOn(keys[i], 100));
    engine.Render(0.05);
    engine.Send(NoteOff(62)); // released, fading over 5 s
    engine.Render(0.05);
    engine.Send(NoteOn(keys[4], 100));
    auto out = engine.Render(0.2);
    EXPECT_EQ(engine.ActiveVoices(), 4);
    EXPECT_LT(ToneMagnitude(out, frequency(62), kRate, At(0.02)), 0.005);
    for (int key : {60, 64, 65, 67})
        EXPECT_GT(ToneMagnitude(out, frequency(key), kRate, At(0.02)), 0.3) << key;

    engine.Send(NoteOn(69, 100)); // nothing released: the oldest goes
    out = engine.Render(0.2);
    EXPECT_LT(ToneMagnitude(out, frequency(60), kRate, At(0.02)), 0.005);
    EXPECT_GT(ToneMagnitude(out, frequency(69), kRate, At(0.02)), 0.3);
}

TEST(SfzVoice, AllSoundOffCutsAndAllNotesOffReleasesWithoutReleaseSamples)
{
    ReleaseFixture f;
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(0.1);
    f.engine.Send(ControlChange(120, 0));
    f.engine.Render(0.01);
    EXPECT_EQ(f.engine.ActiveVoices(), 0);

    f.engine.Send(ControlChange(64, 127));
    f.engine.Send(NoteOn(69, 100));
    f.engine.Render(0.1);
    f.engine.Send(ControlChange(123, 0));
    const auto out = f.engine.Render(0.3);
    EXPECT_LT(Rms(out, At(0.15)), 1e-4);
    f.engine.Send(ControlChange(64, 0));
    f.engine.Render(0.1);
    EXPECT_EQ(f.engine.ActiveVoices(), 0);
}

TEST(SfzVoice, WordsTakeEffectAtTheirFrameOffset)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=60\n")));
    engine.Send(NoteOn(60, 127) | (100u << 24));
    const auto out = engine.Render(0.001);
    EXPECT_EQ(Rms(out, 0, 100), 0.0);
    EXPECT_GT(Rms(out, 101, 256), 0.1);
}

TEST(SfzVoice, BlocksThatAreNotMultiplesOfFourRenderNothing)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=60\n")));
    float left[6] = {7, 7, 7, 7, 7, 7}, right[6] = {7, 7, 7, 7, 7, 7};
    const std::uint32_t word = NoteOn(60, 127);
    EXPECT_FALSE(SFZPlayerV31::Process(engine.Handle(), left, right, 6, &word, 1));
    EXPECT_EQ(left[5], 7.0f);
    EXPECT_EQ(engine.ActiveVoices(), 0);
    EXPECT_TRUE(SFZPlayerV31::Process(engine.Handle(), left, right, 4, nullptr, 0));
    EXPECT_EQ(left[0], 0.0f);
}

// --- Loading ---

TEST(SfzVoice, FailedLoadKeepsThePreviousInstrumentPlaying)
{
    Fixture f;
    f.Sine("s.wav", 440.0);
    Engine engine;
    ASSERT_TRUE(engine.Load(f.Sfz("<region> sample=s.wav key=60\n")));
    engine.Send(NoteOn(60, 127));
    engine.Render(0.05);
    EXPECT_FALSE(engine.Load(f.folder.WriteText("bad.sfz", "<region> sample=s.wav lokey=x\n")));
    EXPECT_FALSE(engine.Load(f.folder.WriteText("missing.sfz", "<region> sample=none.wav\n")));
    EXPECT_FALSE(engine.Load(f.folder.Path() / "nothing.sfz"));
    auto out = engine.Render(0.1);
    EXPECT_GT(Rms(out), 0.2);
    engine.Send(NoteOn(60, 127));
    out = engine.Render(0.1);
    EXPECT_EQ(engine.ActiveVoices(), 2);

    f.Sine("t.wav", 880.0);
    ASSERT_TRUE(engine.Load(f.folder.WriteText("other.sfz", "<region> sample=t.wav pitch_keycenter=60\n")));
    out = engine.Render(0.05);
    EXPECT_EQ(engine.ActiveVoices(), 0); // the replaced instrument's voices end with it
    engine.Send(NoteOn(60, 127));
    out = engine.Render(0.1);
    EXPECT_NEAR(ZeroCrossingFrequency(out, kRate, At(0.01)), 880.0, 0.2);
}

} // namespace
} // namespace Quorvel::sfz::test
