#include "engine/vozarodu/Pedal.h"

#include "RigTestSupport.h"
#include "engine/vozarodu/TempoSyncTable.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::VozarOduEngine {
namespace {

using test::BlockFeeder;
using test::Sine;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

float MaxAbsDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0,
                       std::size_t to = static_cast<std::size_t>(-1))
{
    float worst = 0.0f;
    for (std::size_t i = from; i < std::min({a.size(), b.size(), to}); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

float MaxStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float worst = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(x.size(), to); ++i)
        worst = std::max(worst, std::fabs(x[i] - x[i - 1]));
    return worst;
}

// A stereo test signal whose channels differ, so a swapped or dropped channel shows.
struct Stereo
{
    std::vector<float> mLeft, mRight;
};
Stereo TestSignal(std::size_t length)
{
    const double f = Quorvel::test::Spectrum::BinCentred(441.0, 4096, kRate);
    Stereo s{Sine(f, 0.5, length, kRate), Sine(f * 1.5, 0.3, length, kRate)};
    return s;
}

// ---------------------------------------------------------------------------------------------
// Every type selected in the slot processes audio.

struct TypeCase
{
    const char* mName;
    Pedal::Type mType;
    bool mHasMix;                                        // a mix control "InternalWet" reaches
    std::vector<std::pair<unsigned, float>> mVoicing{}; // normalized values making the effect audible
};

const std::vector<TypeCase>& TypeCases()
{
    static const std::vector<TypeCase> cases = {
        {"PassThrough", Pedal::kPassThrough, false},
        // Both in stereo mode: in mono mode they sum the channels whatever the mix.
        {"Chorus", Pedal::kChorus, true, {{3, 0.5f}, {7, 1.0f}}},
        {"Flanger", Pedal::kFlanger, true, {{33, 0.5f}, {34, 0.5f}, {23, 1.0f}}},
        // Output gain at its centre (0 dB) over a threshold at its floor (-60 dB).
        {"Compressor", Pedal::kCompressor, true, {{39, 0.5f}, {43, 0.5f}}},
        {"Phaser", Pedal::kPhaser, true, {{84, 0.4f}, {87, 0.6f}}},
        {"Delay", Pedal::kDelay, true, {{90, 0.5f}, {91, 0.4f}}},
        {"Distortion", Pedal::kDistortion, true, {{104, 0.8f}}},
        {"ParamEq", Pedal::kParamEq, true},
        {"Dattorro", Pedal::kDattorro, true, {{185, 0.6f}, {195, 1.0f}}},
        {"StereoPan", Pedal::kStereoPan, true},
        {"AnalogDelay", Pedal::kAnalogDelay, true},
        {"Limiter", Pedal::kLimiter, true, {{272, 0.4f}, {273, 1.0f}}},
        {"SpaceEcho", Pedal::kSpaceEcho, true, {{298, 0.8f}, {300, 0.9f}, {304, 1.0f}}},
        {"CryWah", Pedal::kCryWah, true},
        {"AnalogPhaser", Pedal::kAnalogPhaser, true},
        {"Reverb", Pedal::kReverb, true, {{434, 0.6f}, {444, 1.0f}}},
    };
    return cases;
}

struct Rendered
{
    std::vector<float> mLeft, mRight;
};

Rendered Render(const TypeCase& c, float wet, const Stereo& in, bool mono = false)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(c.mType));
    for (const auto& [index, value] : c.mVoicing)
        pedal->SetParameterNormalized(index, value);
    pedal->SetParameterNormalized(Pedal::kWet, wet);
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    feeder.SetMono(mono);
    Rendered out;
    EXPECT_TRUE(feeder.Run(in.mLeft, mono ? in.mLeft : in.mRight, out.mLeft, out.mRight));
    EXPECT_EQ(pedal->GetCurrentAlternative(), c.mType);
    return out;
}

class PedalTypes : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(PedalTypes, FullyWetTypeProcessesAudio)
{
    const TypeCase& c = GetParam();
    const Stereo in = TestSignal(kBlock * 400);
    const Rendered out = Render(c, 1.0f, in);
    ASSERT_TRUE(Quorvel::test::AllFinite(out.mLeft));
    ASSERT_TRUE(Quorvel::test::AllFinite(out.mRight));
    const std::size_t half = out.mLeft.size() / 2;
    const std::vector<float> tailLeft(out.mLeft.begin() + half, out.mLeft.end());
    const std::vector<float> tailRight(out.mRight.begin() + half, out.mRight.end());
    EXPECT_GT(Quorvel::test::Rms(tailLeft), 0.01);
    EXPECT_GT(Quorvel::test::Rms(tailRight), 0.01);
    const float change = std::max(MaxAbsDifference(out.mLeft, in.mLeft, half), MaxAbsDifference(out.mRight, in.mRight, half));
    if (c.mType == Pedal::kPassThrough)
        EXPECT_EQ(change, 0.0f);
    else
        EXPECT_GT(change, 0.01f) << "the effect leaves the signal as it is";
}

TEST_P(PedalTypes, NoMixIsTheDrySignal)
{
    const TypeCase& c = GetParam();
    const Stereo in = TestSignal(kBlock * 200);
    const Rendered out = Render(c, 0.0f, in);
    EXPECT_LT(MaxAbsDifference(out.mLeft, in.mLeft), 1e-5f);
    EXPECT_LT(MaxAbsDifference(out.mRight, in.mRight), 1e-5f);
}

// A mono feed (input 1 absent) is processed as channel 0 on both sides: exactly what the same
// signal on both inputs gives.
TEST_P(PedalTypes, MonoFeedIsChannelZeroOnBothSides)
{
    const TypeCase& c = GetParam();
    const Stereo in = TestSignal(kBlock * 400);
    const Stereo doubled{in.mLeft, in.mLeft};
    const Rendered mono = Render(c, 1.0f, in, true);
    const Rendered stereo = Render(c, 1.0f, doubled);
    EXPECT_EQ(MaxAbsDifference(mono.mLeft, stereo.mLeft), 0.0f);
    EXPECT_EQ(MaxAbsDifference(mono.mRight, stereo.mRight), 0.0f);
    EXPECT_GT(Quorvel::test::Rms(mono.mRight), 0.01);
}

INSTANTIATE_TEST_SUITE_P(All, PedalTypes, ::testing::ValuesIn(TypeCases()),
                         [](const auto& info) { return std::string(info.param.mName); });

// ---------------------------------------------------------------------------------------------
// Switching types and bypass

// Largest sample-to-sample step around a switch from the pass-through to the fully wet chorus,
// whose delay lines start empty: an unfaded switch drops the signal to silence at once.
float StepAcrossTypeChange(bool fade)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    pedal->SetParameterNormalized(Pedal::kWet, 1.0f);
    pedal->SetParameterNormalized(Pedal::kFadeOnModuleChange, fade ? 1.0f : 0.0f);
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    const auto in = Sine(110.0, 0.5, kBlock * 200, kRate);
    std::vector<float> left, right;
    const std::size_t half = in.size() / 2;
    EXPECT_TRUE(feeder.Run(std::vector<float>(in.begin(), in.begin() + half), std::vector<float>(in.begin(), in.begin() + half),
                           left, right));
    pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kChorus));
    EXPECT_TRUE(feeder.Run(std::vector<float>(in.begin() + half, in.end()), std::vector<float>(in.begin() + half, in.end()),
                           left, right));
    EXPECT_EQ(pedal->GetCurrentAlternative(), Pedal::kChorus);
    return MaxStep(left, half - kBlock, left.size());
}

TEST(PedalSwitching, FadedTypeChangeHasNoClickWhereAnUnfadedOneHas)
{
    // The sine's own largest step: 2 pi f A / rate.
    const float sineStep = static_cast<float>(2.0 * M_PI * 110.0 * 0.5 / kRate);
    const float unfaded = StepAcrossTypeChange(false);
    const float faded = StepAcrossTypeChange(true);
    EXPECT_GT(unfaded, 10.0f * sineStep);
    EXPECT_LT(faded, 2.0f * sineStep);
}

TEST(PedalSwitching, BypassCrossfadesToAnExactCopyOfTheInput)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
    pedal->SetParameterNormalized(Pedal::kWet, 1.0f);
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    const Stereo in = TestSignal(kBlock * 300);
    const std::size_t split = kBlock * 100;
    Rendered out;
    feeder.Run({in.mLeft.begin(), in.mLeft.begin() + split}, {in.mRight.begin(), in.mRight.begin() + split}, out.mLeft,
               out.mRight);
    pedal->SetParameterNormalized(Pedal::kBypass, 1.0f);
    feeder.Run({in.mLeft.begin() + split, in.mLeft.end()}, {in.mRight.begin() + split, in.mRight.end()}, out.mLeft,
               out.mRight);
    // 50 ms of fade (2205 frames), then the dry input sample for sample.
    const std::size_t settled = split + 2205 + kBlock;
    EXPECT_EQ(MaxAbsDifference(out.mLeft, in.mLeft, settled), 0.0f);
    EXPECT_EQ(MaxAbsDifference(out.mRight, in.mRight, settled), 0.0f);
    EXPECT_GT(MaxAbsDifference(out.mLeft, in.mLeft, split - kBlock, split), 0.01f);
    // The fade itself is smooth: no step beyond what the two signals themselves make.
    EXPECT_LT(MaxStep(out.mLeft, split - 4, settled), 0.1f);
}

// Reset puts the bypass ramp at rest where the bypass settings say, and the mixes at "Wet".
TEST(PedalSwitching, ResetRestsTheBypassRampWhereTheSettingsSay)
{
    const struct
    {
        float mCrossfade, mBypass, mGain;
    } cases[] = {{1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mCrossfade << " " << c.mBypass);
        auto pedal = std::make_unique<Pedal>("Pedal1");
        BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
        pedal->SetParameterNormalized(Pedal::kCrossfadeOnBypass, c.mCrossfade);
        pedal->SetParameterNormalized(Pedal::kBypass, c.mBypass);
        pedal->SetParameterNormalized(Pedal::kWet, 0.4f);
        pedal->ResetModule(false);
        EXPECT_EQ(pedal->GetBypassGain(), c.mGain);
        EXPECT_EQ(pedal->GetModuleChangeGain(), 1.0f);
        EXPECT_EQ(pedal->GetParameterNormalized(Pedal::kInternalWet), 0.4f);
    }
}

TEST(PedalSwitching, BypassResetsDynamicsAndDistortionWhicheverTypeRuns)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    const Stereo in = TestSignal(kBlock * 10);
    Rendered out;
    for (Pedal::Type type : {Pedal::kCompressor, Pedal::kLimiter, Pedal::kDistortion, Pedal::kChorus})
    {
        pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(type));
        feeder.Run(in.mLeft, in.mRight, out.mLeft, out.mRight);
    }
    EXPECT_FALSE(pedal->Get<Pedal::kCompressor>().IsFirstBlock());
    EXPECT_FALSE(pedal->Get<Pedal::kLimiter>().IsFirstBlock());
    EXPECT_FALSE(pedal->Get<Pedal::kDistortion>().IsFirstBlock());

    pedal->SetParameterNormalized(Pedal::kBypass, 1.0f);
    feeder.RunBlock();
    EXPECT_TRUE(pedal->Get<Pedal::kCompressor>().IsFirstBlock());
    EXPECT_TRUE(pedal->Get<Pedal::kLimiter>().IsFirstBlock());
    EXPECT_TRUE(pedal->Get<Pedal::kDistortion>().IsFirstBlock());

    // Leaving bypass is the variant's business: the slot's own part resets none of them.
    feeder.Run(in.mLeft, in.mRight, out.mLeft, out.mRight); // chorus runs; the others stay as they are
    pedal->Get<Pedal::kCompressor>().SetFirstBlock(false);
    pedal->SetParameterNormalized(Pedal::kBypass, 0.0f);
    feeder.RunBlock();
    EXPECT_FALSE(pedal->Get<Pedal::kCompressor>().IsFirstBlock());
}

// The synced delays step through the rack's note values: 1/4, 3/8 and 1 (entries 9, 11 and 15)
// at 120 BPM are echoes after 0.5, 0.75 and 2 s.
TEST(PedalTempoSync, SyncedDelayEchoesAfterTheRacksNoteValues)
{
    const struct
    {
        float mEntry;
        double mSeconds;
    } cases[] = {{9.0f, 0.5}, {11.0f, 0.75}, {15.0f, 2.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mEntry);
        ASSERT_FLOAT_EQ(kTempoSyncTable[static_cast<std::size_t>(c.mEntry)] * 240.0f / 120.0f, static_cast<float>(c.mSeconds));
        auto pedal = std::make_unique<Pedal>("Pedal1");
        pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
        pedal->SetParameterNormalized(Pedal::kWet, 1.0f);
        pedal->SetParameterNormalized(Pedal::FirstIndex<Pedal::kDelay>() + dsp::Delay::kMidiSync, 1.0f);
        pedal->SetParameterValue(Pedal::FirstIndex<Pedal::kDelay>() + dsp::Delay::kDelayTimeSynced, c.mEntry);
        BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
        const std::size_t length = static_cast<std::size_t>(kRate * (c.mSeconds + 0.25)) / kBlock * kBlock;
        std::vector<float> in(length, 0.0f);
        in[0] = 1.0f;
        Rendered out;
        ASSERT_TRUE(feeder.Run(in, in, out.mLeft, out.mRight));
        const auto peak = std::max_element(out.mLeft.begin() + 64, out.mLeft.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        const double at = static_cast<double>(peak - out.mLeft.begin()) / kRate;
        EXPECT_NEAR(at, c.mSeconds, 0.002);
        EXPECT_GT(std::fabs(*peak), 0.005f); // the 250 Hz low-pass at its floor spreads the impulse
    }
}

// ---------------------------------------------------------------------------------------------
// The wet control

TEST(PedalWet, WetGlidesOncePerBlockAndJumpsOnReset)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    pedal->SetParameterNormalized(Pedal::kWet, 1.0f);
    feeder.RunBlock();
    const double c = 1.0 - std::exp(-5.0 * kBlock / (0.05 * kRate)); // about 0.095
    EXPECT_NEAR(pedal->GetParameterNormalized(Pedal::kInternalWet), c, 1e-6);
    for (uint32_t index : Pedal::MixLinks())
        EXPECT_NEAR(pedal->GetParameterNormalized(index), c, 1e-6) << index;

    // Within 1 % after 47 blocks of 44 frames.
    for (int b = 1; b < 47; ++b)
        feeder.RunBlock();
    EXPECT_GT(pedal->GetParameterNormalized(Pedal::kInternalWet), 0.99f);
    EXPECT_LT(pedal->GetParameterNormalized(Pedal::kInternalWet), 1.0f);

    pedal->ResetModule(false);
    EXPECT_EQ(pedal->GetParameterNormalized(Pedal::kInternalWet), 1.0f);
    for (uint32_t index : Pedal::MixLinks())
        EXPECT_EQ(pedal->GetParameterNormalized(index), 1.0f) << index;
}

TEST(PedalWet, SmootherSettlesExactlyOnItsTarget)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    pedal->SetParameterNormalized(Pedal::kWet, 0.3f);
    feeder.RunBlock();
    int blocks = 1;
    while (pedal->GetWetCurrent() != pedal->GetWetTarget() && blocks < 2000)
    {
        feeder.RunBlock();
        ++blocks;
    }
    EXPECT_LT(blocks, 2000);
    EXPECT_EQ(pedal->GetParameterNormalized(Pedal::kInternalWet), 0.3f);
    // The same value again changes nothing.
    pedal->SetParameterNormalized(Pedal::kInternalWet, 0.25f);
    pedal->SetParameterNormalized(Pedal::kWet, 0.3f);
    feeder.RunBlock();
    EXPECT_EQ(pedal->GetParameterNormalized(Pedal::kInternalWet), 0.25f);
}

TEST(PedalWet, ValuesOutsideTheKnobNeverReachTheMixes)
{
    for (float wet : {std::nanf(""), 7.0f, -2.0f})
    {
        SCOPED_TRACE(wet);
        auto pedal = std::make_unique<Pedal>("Pedal1");
        pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
        pedal->SetParameterNormalized(Pedal::kWet, wet);
        BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
        const Stereo in = TestSignal(kBlock * 100);
        Rendered out;
        feeder.Run(in.mLeft, in.mRight, out.mLeft, out.mRight);
        const float mix = pedal->GetParameterNormalized(Pedal::kInternalWet);
        EXPECT_GE(mix, 0.0f);
        EXPECT_LE(mix, 1.0f);
        EXPECT_TRUE(Quorvel::test::AllFinite(out.mLeft));
        EXPECT_LT(Quorvel::test::Peak(out.mLeft), 2.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Real time

TEST(PedalRealTime, ProcessingSwitchingAndResettingAllocateNothing)
{
    auto pedal = std::make_unique<Pedal>("Pedal1");
    BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    const Stereo in = TestSignal(kBlock);
    for (unsigned i = 0; i < kBlock; ++i)
    {
        feeder.Input(0)[i] = in.mLeft[i];
        feeder.Input(1)[i] = in.mRight[i];
    }
    // Every type is switched into (and reset on the way) several times, faded and unfaded.
    Quorvel::test::AllocationCounter counter;
    for (int b = 0; b < 3200; ++b)
    {
        if (b % 50 == 0)
            pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>((b / 50) % Pedal::kTypeCount));
        if (b % 37 == 0)
            pedal->SetParameterNormalized(Pedal::kWet, static_cast<float>(b % 5) / 4.0f);
        if (b % 173 == 0)
            pedal->SetParameterNormalized(Pedal::kBypass, static_cast<float>((b / 173) % 2));
        if (b % 400 == 0)
            pedal->SetParameterNormalized(Pedal::kFadeOnModuleChange, static_cast<float>((b / 400) % 2));
        if (b % 797 == 0)
            pedal->ResetModule(b % 2 == 0);
        feeder.RunBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
