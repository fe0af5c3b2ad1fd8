#include "engine/vozarodu/VozarOdu.h"

#include "RigTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::VozarOduEngine {
namespace {

using test::Sine;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

// Drives a rack block by block on separate stereo buffers.
class Driver
{
public:
    Driver(VozarOdu& rig, float rate = kRate) : mRig(rig), mIn(2, std::vector<float>(kBlock)), mOut(2, std::vector<float>(kBlock))
    {
        mRig.Init(kBlock, rate);
    }

    // One block of `x` from `at` on both channels (the right one at 0.8 of the left).
    void Run(const std::vector<float>& x, std::size_t at)
    {
        for (unsigned i = 0; i < kBlock; ++i)
        {
            mIn[0][i] = x[at + i];
            mIn[1][i] = 0.8f * x[at + i];
        }
        const float* in[2] = {mIn[0].data(), mIn[1].data()};
        float* out[2] = {mOut[0].data(), mOut[1].data()};
        dsp::ModuleProcessContext context;
        context.mInputs = in;
        context.mOutputs = out;
        context.mInputCount = 2;
        context.mOutputCount = 2;
        context.mFrameCount = kBlock;
        // Offline, the reverbs convolve every block in place: the two racks compared sample by
        // sample then never differ by which worker happened to be late on a busy machine.
        context.mOffline = 1;
        Quorvel::test::FlushDenormals flush;
        dsp::RunModuleBlock(mRig, context);
        if (mRecord)
        {
            mLeft.insert(mLeft.end(), mOut[0].begin(), mOut[0].end());
            mRight.insert(mRight.end(), mOut[1].begin(), mOut[1].end());
        }
    }

    void RunAll(const std::vector<float>& x)
    {
        for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock)
            Run(x, at);
    }

    // Silent blocks until the rack's reverbs in use (the room, the combo's tank) play built
    // engines: offline, a room's impulse lands in the block that asks for it, then fades in.
    bool WaitForReverbs(bool room = true, bool tank = true)
    {
        mRoom = room;
        mTank = tank;
        const std::vector<float> silence(kBlock, 0.0f);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (int n = 0; n < 3 || Busy(); ++n)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Run(silence, 0);
        }
        return true;
    }

    bool mRecord = true;
    std::vector<float> mLeft;
    std::vector<float> mRight;

private:
    bool Busy()
    {
        const auto busy = [](const dsp::ConvolutionReverb& r) {
            return r.Current() == nullptr || r.Next() != nullptr || r.Pending() != nullptr;
        };
        return (mRoom && busy(mRig.GetReverb().Modern().Reverb())) ||
               (mTank && busy(mRig.GetAmplifier().GetFenderTwin().SpringReverb()));
    }

    bool mRoom = true;
    bool mTank = true;
    VozarOdu& mRig;
    std::vector<std::vector<float>> mIn;
    std::vector<std::vector<float>> mOut;
};

// Unity input gain, +12 dB out, four pedals at half wet (the compressor's output gain, which
// starts at -36 dB, at 0 dB), the valve combo driven hard at full level.
void SetUpRack(VozarOdu& rig, const Pedal::Type (&pedals)[4])
{
    rig.SetParameterNormalized(VozarOdu::kInputGain, 0.5f);
    rig.SetParameterNormalized(VozarOdu::kOutputGain, 1.0f);
    for (unsigned slot = 0; slot < 4; ++slot)
    {
        rig.SetParameterValue(VozarOdu::FirstIndexOf(slot) + Pedal::kModuleType, static_cast<float>(pedals[slot]));
        rig.SetParameterValue(VozarOdu::FirstIndexOf(slot) + Pedal::kWet, 0.5f);
    }
    rig.SetParameterNormalized(Pedal::FirstIndex<Pedal::kCompressor>() + dsp::Compressor::kOutputGain, 0.5f);
    const unsigned amp = VozarOdu::FirstIndexOf(VozarOdu::kAmplifier);
    rig.SetParameterValue(amp + Amplifier::kTargetModuleType, static_cast<float>(Amplifier::kTypeFenderTwin));
    rig.SetParameterNormalized(amp + Amplifier::kCompensatedDrive, 1.0f);
    rig.SetParameterValue(amp + Amplifier::kTwinOffset + dsp::FenderTwin::kMasterVolume, 2.0f);
}

// Pedals whose state is only their signal's (no free-running oscillator), the valve combo with
// its vibrato off, the modern bank's room: a rack whose output after a long silence does not
// depend on whether it slept through it.
void SetUpSteadyRack(VozarOdu& rig)
{
    SetUpRack(rig, {Pedal::kCompressor, Pedal::kDistortion, Pedal::kParamEq, Pedal::kLimiter});
    const unsigned amp = VozarOdu::FirstIndexOf(VozarOdu::kAmplifier);
    rig.SetParameterValue(amp + Amplifier::kTwinOffset + dsp::FenderTwin::kIntensity, 0.0f);
    const unsigned reverb = VozarOdu::FirstIndexOf(VozarOdu::kReverb);
    rig.SetParameterValue(reverb + ConvoReverbVariant::kModuleType, 1.0f);
    rig.SetParameterValue(reverb + ConvoReverbVariant::kReverbOffset + ConvoReverbVariant::Wrapper::kDryWet, 0.3f);
}

// A struck chord that decays, then silence.
std::vector<float> Chord(std::size_t sounding, std::size_t length)
{
    std::vector<float> x(length, 0.0f);
    for (std::size_t i = 0; i < sounding; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        x[i] = static_cast<float>(0.3 * std::exp(-6.0 * t) *
                                  (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 330 * t)));
    }
    return x;
}

double LargestStep(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        step = std::max(step, std::fabs(static_cast<double>(y[i]) - y[i - 1]));
    return step;
}

double Peak(const std::vector<float>& y, std::size_t from, std::size_t to)
{
    double peak = 0.0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(y[i])));
    return peak;
}

// ---------------------------------------------------------------------------------------------

// The same rack with and without silence skipping, through a chord, a long silence and a second
// chord: the sleeping rack wakes on the chord and plays it as the one that never slept, within
// -100 dB of the chord's peak, without a step larger than the chord's own. Offline, both rooms'
// impulses land in the block that asked for them, so the two racks reach the chord after the same
// blocks whatever the machine's load.
TEST(VozarOduSilence, SleepsThroughSilenceAndWakesAsIfItHadNot)
{
    VozarOdu sleeper;
    VozarOdu awake;
    SetUpSteadyRack(sleeper);
    SetUpSteadyRack(awake);
    awake.SetSilenceSkipping(false);
    Driver sleeperDriver(sleeper);
    Driver awakeDriver(awake);
    // On a busy machine the wait for the reverbs can outlast the rack's own silence timeout:
    // the sleeper stays awake until the chord, so this compares falling asleep after the tails.
    sleeper.SetSilenceSkipping(false);
    ASSERT_TRUE(sleeperDriver.WaitForReverbs());
    ASSERT_TRUE(awakeDriver.WaitForReverbs());
    sleeper.SetSilenceSkipping(true);
    sleeperDriver.mLeft.clear();
    sleeperDriver.mRight.clear();
    awakeDriver.mLeft.clear();
    awakeDriver.mRight.clear();

    // A chord, then silence: every tail (the room's included) decays and the rack sleeps.
    const std::size_t second = static_cast<std::size_t>(kRate) / kBlock * kBlock;
    const auto first = Chord(second, 9 * second);
    bool slept = false;
    for (std::size_t at = 0; at + kBlock <= first.size(); at += kBlock)
    {
        sleeperDriver.Run(first, at);
        awakeDriver.Run(first, at);
        slept = slept || sleeper.IsAsleep();
    }
    EXPECT_TRUE(slept);
    EXPECT_TRUE(sleeper.IsAsleep());
    EXPECT_FALSE(awake.IsAsleep());
    // It fell asleep only after the tails: the two agree while they decay.
    const double chordPeak = Peak(awakeDriver.mLeft, 0, second);
    ASSERT_GT(chordPeak, 0.01) << "too quiet a rack to measure against";
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR(sleeperDriver.mLeft[i], awakeDriver.mLeft[i], 1e-5 * chordPeak) << i;

    const std::size_t wake = sleeperDriver.mLeft.size();
    const auto again = Chord(second, 3 * second);
    sleeperDriver.Run(again, 0);
    awakeDriver.Run(again, 0);
    EXPECT_FALSE(sleeper.IsAsleep());
    for (std::size_t at = kBlock; at + kBlock <= again.size(); at += kBlock)
    {
        sleeperDriver.Run(again, at);
        awakeDriver.Run(again, at);
    }
    double difference = 0.0;
    for (std::size_t i = wake; i < sleeperDriver.mLeft.size(); ++i)
    {
        difference = std::max(difference, std::fabs(static_cast<double>(sleeperDriver.mLeft[i]) - awakeDriver.mLeft[i]));
        difference = std::max(difference, std::fabs(static_cast<double>(sleeperDriver.mRight[i]) - awakeDriver.mRight[i]));
    }
    EXPECT_LE(difference, 1e-5 * chordPeak) << difference / chordPeak; // -100 dB
    RecordProperty("difference_db", std::to_string(20.0 * std::log10(std::max(difference, 1e-30) / chordPeak)));
    const std::size_t settle = wake + static_cast<std::size_t>(0.05f * kRate);
    EXPECT_LE(LargestStep(sleeperDriver.mLeft, wake, settle), LargestStep(awakeDriver.mLeft, wake, settle) * 1.01 + 1e-9);
}

// A rack with free-running modulation (chorus, phaser, flanger, the combo's vibrato) wakes
// without a click: a sine that starts at full level right after a long silence steps no more
// than it does through the same rack kept awake (their modulations' phases differ a little).
void SetUpModulatedRack(VozarOdu& rig)
{
    SetUpRack(rig, {Pedal::kCompressor, Pedal::kChorus, Pedal::kPhaser, Pedal::kFlanger});
    rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kReverb) + ConvoReverbVariant::kBypass, 1.0f);
}

TEST(VozarOduSilence, WakesWithoutAClick)
{
    VozarOdu sleeper;
    VozarOdu awake;
    SetUpModulatedRack(sleeper);
    SetUpModulatedRack(awake);
    awake.SetSilenceSkipping(false);
    Driver sleeperDriver(sleeper);
    Driver awakeDriver(awake);
    ASSERT_TRUE(sleeperDriver.WaitForReverbs(false, true));
    ASSERT_TRUE(awakeDriver.WaitForReverbs(false, true));

    const std::size_t second = static_cast<std::size_t>(kRate) / kBlock * kBlock;
    sleeperDriver.mRecord = awakeDriver.mRecord = false;
    const auto chord = Chord(second / 2, 10 * second);
    sleeperDriver.RunAll(chord);
    awakeDriver.RunAll(chord);
    ASSERT_TRUE(sleeper.IsAsleep());

    // A sine that starts at full level on a block boundary, at its steepest point.
    sleeperDriver.mRecord = awakeDriver.mRecord = true;
    const auto x = Sine(440.0, 0.5, second, kRate);
    sleeperDriver.Run(x, 0);
    EXPECT_FALSE(sleeper.IsAsleep());
    for (std::size_t at = kBlock; at + kBlock <= x.size(); at += kBlock)
        sleeperDriver.Run(x, at);
    awakeDriver.RunAll(x);
    const std::size_t wakeWindow = static_cast<std::size_t>(0.05f * kRate);
    ASSERT_GT(LargestStep(awakeDriver.mLeft, 0, x.size()), 1e-3);
    EXPECT_LE(LargestStep(sleeperDriver.mLeft, 0, wakeWindow), 1.05 * LargestStep(awakeDriver.mLeft, 0, wakeWindow));
    EXPECT_LE(LargestStep(sleeperDriver.mRight, 0, wakeWindow), 1.05 * LargestStep(awakeDriver.mRight, 0, wakeWindow));
}

// What wakes a sleeping rack, and what does not.
struct WakeCase
{
    const char* mName;
    void (*mChange)(VozarOdu&);
    bool mWakes;
};

class VozarOduWake : public ::testing::TestWithParam<WakeCase>
{
};

TEST_P(VozarOduWake, ParameterWritesOtherThanTheMetersWakeTheRack)
{
    VozarOdu rig;
    rig.SetParameterNormalized(VozarOdu::kInputGain, 0.5f);
    rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kReverb) + ConvoReverbVariant::kBypass, 1.0f);
    Driver driver(rig);
    driver.mRecord = false;
    const std::vector<float> silence(2 * static_cast<std::size_t>(kRate), 0.0f);
    driver.RunAll(silence);
    ASSERT_TRUE(rig.IsAsleep());
    GetParam().mChange(rig);
    driver.Run(silence, 0);
    EXPECT_EQ(rig.IsAsleep(), !GetParam().mWakes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VozarOduWake,
    ::testing::Values(
        WakeCase{"PedalWet", [](VozarOdu& r) { r.SetParameterNormalized(Pedal::kWet, 0.7f); }, true},
        WakeCase{"AmplifierType",
                 [](VozarOdu& r) {
                     r.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kAmplifier) + Amplifier::kTargetModuleType, 2.0f);
                 },
                 true},
        WakeCase{"OutputGain", [](VozarOdu& r) { r.SetParameterNormalized(VozarOdu::kOutputGain, 0.9f); }, true},
        WakeCase{"Meter", [](VozarOdu& r) { r.SetParameterValue(VozarOdu::kOutputVuLeft, -20.0f); }, false},
        WakeCase{"Nothing", [](VozarOdu&) {}, false}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.mName); });

// A delay whose echoes were sounding when its slot switched type, switched back after a long
// silence: it starts clean, no old echo comes back.
TEST(VozarOduSilence, ATypeChangeAfterALongSilenceStartsClean)
{
    VozarOdu rig;
    rig.SetParameterNormalized(VozarOdu::kInputGain, 0.5f);
    rig.SetParameterNormalized(VozarOdu::kOutputGain, 1.0f); // +12 dB
    rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kReverb) + ConvoReverbVariant::kBypass, 1.0f);
    const unsigned delay = Pedal::FirstIndex<Pedal::kDelay>();
    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
    rig.SetParameterValue(Pedal::kWet, 1.0f);
    rig.SetParameterValue(delay + 0, 300.0f);    // "DelayTimeMs"
    rig.SetParameterNormalized(delay + 1, 0.9f); // "Feedback"
    Driver driver(rig);
    driver.mRecord = false;
    const std::size_t second = static_cast<std::size_t>(kRate) / kBlock * kBlock;
    driver.RunAll(Chord(second / 4, second));
    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kPassThrough));
    driver.RunAll(std::vector<float>(10 * second, 0.0f));
    ASSERT_TRUE(rig.IsAsleep());

    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
    driver.mRecord = true;
    driver.RunAll(std::vector<float>(2 * second, 0.0f));
    EXPECT_LT(Peak(driver.mLeft, 0, driver.mLeft.size()), 1e-6);
    EXPECT_LT(Peak(driver.mRight, 0, driver.mRight.size()), 1e-6);
}

// The same for every type with a long memory: a plate's tank (cleared when it next runs rather
// than when it is reset), the bucket brigade and the tape loop.
struct TailTypeCase
{
    const char* mName;
    Pedal::Type mType;
};

class VozarOduTailTypes : public ::testing::TestWithParam<TailTypeCase>
{
};

TEST_P(VozarOduTailTypes, ATypeChangeAfterALongSilenceStartsClean)
{
    const Pedal::Type type = GetParam().mType;
    VozarOdu rig;
    rig.SetParameterNormalized(VozarOdu::kInputGain, 0.5f);
    rig.SetParameterNormalized(VozarOdu::kOutputGain, 1.0f); // +12 dB
    rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kReverb) + ConvoReverbVariant::kBypass, 1.0f);
    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(type));
    rig.SetParameterValue(Pedal::kWet, 1.0f);
    Driver driver(rig);
    driver.mRecord = false;
    const std::size_t second = static_cast<std::size_t>(kRate) / kBlock * kBlock;
    // Switched away while the tail still sounds at full strength.
    driver.RunAll(Chord(second / 4, second / 4 + 8 * kBlock));
    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kPassThrough));
    driver.RunAll(std::vector<float>(10 * second, 0.0f));
    ASSERT_TRUE(rig.IsAsleep());

    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(type));
    driver.mRecord = true;
    driver.RunAll(std::vector<float>(2 * second, 0.0f));
    EXPECT_LT(Peak(driver.mLeft, 0, driver.mLeft.size()), 1e-6);
    EXPECT_LT(Peak(driver.mRight, 0, driver.mRight.size()), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Types, VozarOduTailTypes,
                         ::testing::Values(TailTypeCase{"Plate", Pedal::kDattorro}, TailTypeCase{"Reverb", Pedal::kReverb},
                                           TailTypeCase{"AnalogDelay", Pedal::kAnalogDelay},
                                           TailTypeCase{"TapeEcho", Pedal::kSpaceEcho}),
                         [](const ::testing::TestParamInfo<TailTypeCase>& info) { return std::string(info.param.mName); });

// Sleeping, waking, type changes and a rate change made off the audio thread: the audio path
// allocates nothing at either rate.
TEST(VozarOduSilence, SleepingWakingAndTypeChangesAllocateNothingAtEveryRate)
{
    VozarOdu rig;
    SetUpSteadyRack(rig);
    for (float rate : {44100.0f, 96000.0f, 48000.0f})
    {
        Driver driver(rig, rate); // the rate change: Init, off the audio path
        ASSERT_TRUE(driver.WaitForReverbs());
        driver.mRecord = false;
        const std::size_t second = static_cast<std::size_t>(rate) / kBlock * kBlock;
        const auto chord = Chord(second / 4, 4 * second);
        Quorvel::test::AllocationCounter counter;
        for (unsigned round = 0; round < 3; ++round)
        {
            for (unsigned slot = 0; slot < 4; ++slot)
                rig.SetParameterValue(VozarOdu::FirstIndexOf(slot) + Pedal::kModuleType,
                                      static_cast<float>((round * 5 + slot * 3) % Pedal::kTypeCount));
            rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kAmplifier) + Amplifier::kTargetModuleType,
                                  static_cast<float>(round % 3));
            driver.RunAll(chord);
        }
        counter.Pause();
        EXPECT_EQ(counter.Count(), 0u) << rate;
    }
}

} // namespace
} // namespace Quorvel::VozarOduEngine
