#include "PlayerTestSupport.h"

#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace Quorvel::engine;
using namespace Quorvel::engine::test;
using Layer = SimpleSFZPlayer::Layer;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 64;
// Light variant: 320 Hz on key 60; full instrument: 480 Hz on key 60 (key 72 an octave up).
constexpr double kLightHz = 320.0;
constexpr double kFullHz = 480.0;

// "inst.sfz" and, optionally, "inst Light.sfz" in a temporary folder.
class Instrument
{
public:
    explicit Instrument(bool withLight)
    {
        WriteSine(mFolder.Path() / "full.wav", kFullHz);
        mPath = mFolder.WriteText("inst.sfz", SineInstrument("full.wav")).string();
        if (withLight) {
            WriteSine(mFolder.Path() / "light.wav", kLightHz);
            mFolder.WriteText("inst Light.sfz", SineInstrument("light.wav"));
        }
    }
    const std::string& Path() const { return mPath; }
    const TempFolder& Folder() const { return mFolder; }

private:
    TempFolder mFolder;
    std::string mPath;
};

class PlayerTest : public testing::Test
{
protected:
    Quorvel::test::FlushDenormals mFtz;
};

bool StateIs(const SimpleSFZPlayer& player, Layer layer, SimpleSFZPlayer::LoadState state)
{
    return player.GetLoadState(layer) == state;
}

} // namespace

// Light variant first, full layer later: which layer sounds which note, and what crosses over.
TEST_F(PlayerTest, LightLayerPlaysUntilTheFullLayerTakesNewNotes)
{
    Instrument instrument(true);
    GatedPlayer player(true);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(instrument.Path());

    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kLightLayer, SimpleSFZPlayer::kLoaded); }));
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoading); }));
    EXPECT_FALSE(player.IsLoading()) << "a loaded light layer makes the player ready";

    // Only the light layer is loaded: the note sounds from it.
    run.Push(NoteOnWord(60, 100));
    auto lightOnly = run.Render(0.2);
    EXPECT_GT(ToneAmplitude(lightOnly, kLightHz, kRate), 0.05);
    EXPECT_LT(ToneAmplitude(lightOnly, kFullHz, kRate), 0.002);

    player.Open();
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded); }));
    run.Render(0.01);

    // New note after the full load: only the full layer plays it (key 72 = 960 Hz there, it
    // would be 640 Hz on the light layer); the held note keeps sounding on the light layer.
    run.Push(NoteOnWord(72, 100));
    auto both = run.Render(0.2);
    EXPECT_GT(ToneAmplitude(both, 2 * kFullHz, kRate), 0.05);
    EXPECT_LT(ToneAmplitude(both, 2 * kLightHz, kRate), 0.002);
    EXPECT_GT(ToneAmplitude(both, kLightHz, kRate), 0.05);

    // The held note's note-off reaches the light layer; a velocity-0 note-on ends the full one.
    run.Push(NoteOffWord(60));
    run.Push(NoteOnWord(72, 0));
    run.Render(0.05);
    auto after = run.Render(0.2);
    EXPECT_LT(Rms(after), 1e-4);
}

// Offline, a render must not depend on how fast the samples load: with the full layer still
// loading when the render starts (a busy disk), the note waits for it and the result equals,
// to the bit, a render that began with everything loaded.
TEST_F(PlayerTest, OfflineRenderDoesNotDependOnLoadingSpeed)
{
    Instrument instrument(true);
    auto render = [&](bool slowFullLoad) {
        GatedPlayer player(slowFullLoad);
        BlockRunner run(player, kBlock, kRate);
        run.SetOffline(true);
        player.SetInstrumentPath(instrument.Path());
        std::thread disk;
        if (slowFullLoad) {
            // As a host does: start as soon as the player reports ready (light layer in).
            EXPECT_TRUE(WaitFor([&] { return !player.IsLoading(); }));
            disk = std::thread([&player] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                player.Open();
            });
        } else {
            EXPECT_TRUE(WaitFor([&] {
                return StateIs(player, SimpleSFZPlayer::kLightLayer, SimpleSFZPlayer::kLoaded) &&
                       StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded);
            }));
        }
        run.Push(NoteOnWord(60, 100));
        std::vector<float> out = run.Render(0.2);
        if (disk.joinable())
            disk.join();
        return out;
    };

    const std::vector<float> loaded = render(false);
    EXPECT_GT(ToneAmplitude(loaded, kFullHz, kRate), 0.05) << "the full layer plays the note";
    const std::vector<float> late = render(true);
    EXPECT_TRUE(late == loaded) << "light-layer share of the late render: " << ToneAmplitude(late, kLightHz, kRate);
}

// Controls given while only the light layer was loaded reach the full layer once it loads:
// the sustain pedal, an engine control (pitch bend) and a module parameter (volume).
TEST_F(PlayerTest, FullLayerReceivesTheControlsSentBeforeItLoaded)
{
    Instrument instrument(true);
    GatedPlayer player(true);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(instrument.Path());
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kLightLayer, SimpleSFZPlayer::kLoaded); }));

    run.Push(ControlWord(64, 127));
    run.Render(0.01);
    player.SetEngineParameter(283, 1.0f); // two semitones up
    player.SetParameterValue(27, -12.0f); // volume -12 dB
    run.Render(0.01);

    player.Open();
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded); }));
    run.Render(0.01);

    run.Push(NoteOnWord(72, 127));
    run.Render(0.05);
    run.Push(NoteOffWord(72));
    run.Render(0.05);
    // Still sounding after its note-off: the pedal is down on the full layer.
    const auto held = run.Render(0.2);
    const double bentHz = 2 * kFullHz * std::pow(2.0, 2.0 / 12.0);
    const double bent = ToneAmplitude(held, bentHz, kRate);
    EXPECT_GT(bent, 0.01);
    EXPECT_LT(ToneAmplitude(held, 2 * kFullHz, kRate), 0.1 * bent) << "pitch bend not replayed";

    // Same note without the volume cut: 12 dB louder.
    player.SetParameterValue(27, 0.0f);
    run.Render(0.05);
    const double loud = ToneAmplitude(run.Render(0.2), bentHz, kRate);
    EXPECT_NEAR(20.0 * std::log10(loud / bent), 12.0, 1.0);

    run.Push(ControlWord(64, 0));
    run.Render(0.05);
    EXPECT_LT(Rms(run.Render(0.1)), 1e-4) << "pedal release ends the held note";
}

TEST_F(PlayerTest, WithoutLightVariantThePlayerIsSilentUntilTheFullLayerLoads)
{
    Instrument instrument(false);
    LogLines log;
    GatedPlayer player(true);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(instrument.Path());
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoading); }));
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kLightLayer), SimpleSFZPlayer::kEmpty);
    EXPECT_TRUE(player.IsLoading());

    run.Push(NoteOnWord(60, 100));
    EXPECT_EQ(Rms(run.Render(0.05)), 0.0);

    player.Open();
    ASSERT_TRUE(WaitFor([&] { return !player.IsLoading(); }));
    run.Push(NoteOnWord(60, 100));
    EXPECT_GT(ToneAmplitude(run.Render(0.2), kFullHz, kRate), 0.05);
    EXPECT_EQ(player.Loads(SimpleSFZPlayer::kLightLayer), 0);
    EXPECT_TRUE(log.Matching("Light").empty());
    EXPECT_TRUE(log.Matching("SimpleSFZPlayer").empty());
}

TEST_F(PlayerTest, SamePathIsLoadedOnceAndANewPathReloadsBothLayers)
{
    Instrument first(true);
    Instrument second(true);
    GatedPlayer player(false);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(first.Path());
    ASSERT_TRUE(WaitFor([&] { return !player.IsLoading() && StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded); }));
    ASSERT_EQ(player.Loads(SimpleSFZPlayer::kFullLayer), 1);

    std::string backslashed = first.Path();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    player.SetInstrumentPath(first.Path());
    player.SetInstrumentPath(backslashed);
    run.Render(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(player.Loads(SimpleSFZPlayer::kFullLayer), 1);
    EXPECT_EQ(player.Loads(SimpleSFZPlayer::kLightLayer), 1);
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kFullLayer), SimpleSFZPlayer::kLoaded);

    player.SetInstrumentPath(second.Path());
    ASSERT_TRUE(WaitFor([&] { return player.Loads(SimpleSFZPlayer::kFullLayer) == 2; }));
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded); }));
    EXPECT_EQ(player.Loads(SimpleSFZPlayer::kLightLayer), 2);
    EXPECT_EQ(player.LastPath(SimpleSFZPlayer::kFullLayer), second.Path());
    EXPECT_EQ(player.LastPath(SimpleSFZPlayer::kLightLayer), (second.Folder().Path() / "inst Light.sfz").string());
}

// A path given while the full layer loads waits for that load, then both layers reload it.
TEST_F(PlayerTest, PathGivenDuringAFullLoadIsSubmittedAfterIt)
{
    Instrument first(true);
    Instrument second(false);
    LogLines log;
    GatedPlayer player(true);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(first.Path());
    ASSERT_TRUE(WaitFor([&] { return StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoading); }));

    player.SetInstrumentPath(second.Path());
    run.Render(0.01);
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kFullLayer), SimpleSFZPlayer::kLoading);

    player.Open();
    ASSERT_TRUE(WaitFor([&] {
        run.Run(kBlock); // the audio thread's blocks submit the waiting path
        return player.Loads(SimpleSFZPlayer::kFullLayer) == 2 &&
               StateIs(player, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded);
    }));
    EXPECT_EQ(player.LastPath(SimpleSFZPlayer::kFullLayer), second.Path());
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kLightLayer), SimpleSFZPlayer::kEmpty); // no variant there
    EXPECT_TRUE(log.Matching("datarace").empty());
}

TEST_F(PlayerTest, FailedLoadIsLoggedAndLeavesTheLayerEmpty)
{
    TempFolder folder;
    const std::string broken = folder.WriteText("broken.sfz", "<region> sample=missing.wav\n").string();
    LogLines log;
    SimpleSFZPlayer player("Player", 128);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(broken);
    ASSERT_TRUE(WaitFor([&] { return !log.Matching("SimpleSFZPlayer: Failed to load:'" + broken + "'").empty(); }));
    ASSERT_TRUE(WaitFor([&] { return !player.IsLoading(); }));
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kFullLayer), SimpleSFZPlayer::kEmpty);
    run.Push(NoteOnWord(60, 100));
    EXPECT_EQ(Rms(run.Render(0.05)), 0.0);
}

// An offline block waits for the layers being loaded, and goes on once a load has failed.
TEST_F(PlayerTest, OfflineBlocksGoOnOnceALoadFails)
{
    TempFolder folder;
    const std::string broken = folder.WriteText("broken.sfz", "<region> sample=missing.wav\n").string();
    SimpleSFZPlayer player("Player", 128);
    BlockRunner run(player, kBlock, kRate);
    run.SetOffline(true);
    player.SetInstrumentPath(broken);
    run.Push(NoteOnWord(60, 100));
    EXPECT_EQ(Rms(run.Render(0.05)), 0.0);
    EXPECT_EQ(player.GetLoadState(SimpleSFZPlayer::kFullLayer), SimpleSFZPlayer::kEmpty);
}

TEST_F(PlayerTest, TooLongPathIsRefused)
{
    LogLines log;
    SimpleSFZPlayer player("Player", 128);
    const std::string path(PATH_MAX + 10, 'a');
    EXPECT_FALSE(player.SetInstrumentPath(path));
    EXPECT_FALSE(player.IsLoading());
    EXPECT_EQ(log.Matching("SimpleSFZPlayer: Path too long").size(), 1u);
}

struct SentCase
{
    unsigned index;
    float plain;
    float sent;
    float tolerance;
};

class ValueSent : public testing::TestWithParam<SentCase>
{
};

TEST_P(ValueSent, PlainValueGivesTheEngineValue)
{
    const SentCase c = GetParam();
    SimpleSFZPlayer player("Player", 128);
    player.SetParameterValue(c.index, c.plain);
    EXPECT_NEAR(player.ComputeValueSent(c.index), c.sent, c.tolerance) << player.GetParam(c.index).GetName();
}

INSTANTIATE_TEST_SUITE_P(SimpleSFZPlayer, ValueSent,
                         testing::Values(SentCase{2, -12.0f, 0.0f, 1e-6f}, SentCase{2, 12.0f, 1.0f, 1e-6f},
                                         SentCase{2, 0.0f, 0.5f, 1e-6f}, SentCase{3, -1.0f, 0.0f, 1e-6f},
                                         SentCase{27, -70.0f, 0.0f, 1e-6f}, SentCase{27, 0.0f, 0.853658497f, 1e-7f},
                                         SentCase{27, 12.0f, 1.0f, 1e-6f}, SentCase{4, 20.0f, 0.0f, 1e-5f},
                                         SentCase{4, 20000.0f, 0.9966f, 5e-4f}, SentCase{31, 20.0f, 0.0f, 1e-5f},
                                         SentCase{31, 20.0f * 1024.5f, 1.0f, 1e-6f},
                                         SentCase{4, 20.0f * 2.0f, 0.1f, 1e-3f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("param", p.index, "at", p.plain); });

TEST(SimpleSFZPlayerParameters, InitialValuesAndNames)
{
    SimpleSFZPlayer player("Direct", 128);
    ASSERT_EQ(player.GetParameterCount(), SimpleSFZPlayer::kParameterCount);
    EXPECT_EQ(player.GetParam(0).GetName(), "Freq");
    EXPECT_EQ(player.GetParam(33).GetName(), "Filter2VelTrack");
    EXPECT_FLOAT_EQ(player.GetParameterValue(4), 20000.0f);
    EXPECT_FLOAT_EQ(player.GetParameterValue(27), 0.0f);
    EXPECT_FALSE(player.IsParamChanged(27)) << "the initial volume is stored without a change";
    EXPECT_TRUE(player.IsParamChanged(2));
    EXPECT_EQ(player.GetInputCount(), 0u);
    EXPECT_EQ(player.GetOutputCount(), 2u);
}

class LoadedPlayerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        mPlayer.SetInstrumentPath(mInstrument.Path());
        ASSERT_TRUE(WaitFor([&] {
            return StateIs(mPlayer, SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLoaded) &&
                   StateIs(mPlayer, SimpleSFZPlayer::kLightLayer, SimpleSFZPlayer::kLoaded);
        }));
        mRun.Render(0.01);
    }

    Instrument mInstrument{true};
    SimpleSFZPlayer mPlayer{"Player", 128};
    BlockRunner mRun{mPlayer, kBlock, kRate};
};

// Blocks whose frame count is not a multiple of 4 render nothing, and the outputs are cleared.
TEST_F(LoadedPlayerTest, ShortAndRaggedBlocksAreSilent)
{
    mRun.Push(NoteOnWord(60, 100));
    ASSERT_GT(Rms(mRun.Render(0.05)), 0.01);
    for (unsigned frames : {1u, 2u, 3u, 5u, 6u, 7u}) {
        mRun.Run(frames);
        EXPECT_EQ(Rms(mRun.LastLeft()), 0.0) << frames;
        EXPECT_EQ(Rms(mRun.LastRight()), 0.0) << frames;
    }
    mRun.Run(8);
    EXPECT_GT(Rms(mRun.LastLeft()), 0.01) << "the note still sounds in whole groups of four";
}

TEST_F(LoadedPlayerTest, AudioThreadOperationsDoNotAllocate)
{
    mRun.Push(NoteOnWord(60, 100));
    mRun.Render(0.02);
    Quorvel::test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i) {
        mPlayer.SetParameterNormalized(5, float(i % 10) / 10.0f);
        mPlayer.SetParameterValue(27, -float(i % 6));
        mPlayer.SetEngineParameter(283, float(i % 3) / 2.0f);
        mPlayer.SetEngineParameter(300 + i % 6, 0.5f);
        mPlayer.PushEvent(SimpleSFZPlayer::kFullLayer, ControlWord(64, (i % 2) * 127));
        mPlayer.PushEvent(SimpleSFZPlayer::kLightLayer, ControlWord(1, i));
        mRun.Push(NoteOnWord(48 + i % 24, 90));
        mRun.Push(NoteOffWord(48 + (i + 12) % 24));
        mRun.Run(kBlock);
        mPlayer.Reset(false);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(LoadedPlayerTest, PushEventReportsAFullQueue)
{
    for (std::size_t i = 0; i < SimpleSFZPlayer::kQueueCapacity; ++i)
        ASSERT_TRUE(mPlayer.PushEvent(SimpleSFZPlayer::kFullLayer, ControlWord(1, 0)));
    EXPECT_FALSE(mPlayer.PushEvent(SimpleSFZPlayer::kFullLayer, ControlWord(1, 0)));
    EXPECT_TRUE(mPlayer.PushEvent(SimpleSFZPlayer::kLightLayer, ControlWord(1, 0)));
    mRun.Run(kBlock); // empties the queues
    EXPECT_TRUE(mPlayer.PushEvent(SimpleSFZPlayer::kFullLayer, ControlWord(1, 0)));
}

// A new path while loaded silences the old instrument at once.
TEST_F(LoadedPlayerTest, NewPathSilencesUntilTheLightLayerReloads)
{
    mRun.Push(NoteOnWord(60, 100));
    ASSERT_GT(Rms(mRun.Render(0.05)), 0.01);
    Instrument other(true);
    mPlayer.SetInstrumentPath(other.Path());
    mRun.Run(kBlock);
    mRun.Render(0.02);
    ASSERT_TRUE(WaitFor([&] { return !mPlayer.IsLoading(); }));
    mRun.Render(0.02);
    EXPECT_LT(Rms(mRun.Render(0.1)), 1e-6) << "no note survives the instrument change";
}
