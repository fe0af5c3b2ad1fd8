#include "engine/vozarodu/VozarOdu.h"

#include "RigTestSupport.h"
#include "engine/modules/ContainerTable.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::VozarOduEngine {
namespace {

using test::Sine;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;
constexpr unsigned kPedalParams = Pedal::NumParams;

// Normalized values of the rack's gains for a level in dB.
float InputGainNormalized(float db)
{
    return (db + 20.0f) / 40.0f;
}
float OutputGainNormalized(float db)
{
    return (db + 64.0f) / 76.0f;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// A rack with unity gains (its own parameters start at their minimum, -20 and -64 dB).
void SetUnityGains(VozarOdu& rig)
{
    rig.SetParameterNormalized(VozarOdu::kInputGain, InputGainNormalized(0.0f));
    rig.SetParameterNormalized(VozarOdu::kOutputGain, OutputGainNormalized(0.0f));
}

void BypassReverbSlot(VozarOdu& rig)
{
    rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kReverb) + ConvoReverbVariant::kBypass, 1.0f);
}

// Drives the rack block by block with any channel layout: separate or shared input and output
// buffers, one or two channels, a right input that may be absent.
class RigDriver
{
public:
    RigDriver(VozarOdu& rig, unsigned block = kBlock, unsigned initBlock = kBlock)
        : mRig(rig), mBlock(block), mStorage(4, std::vector<float>(block + 8, 0.0f))
    {
        mRig.Init(initBlock, kRate);
    }

    float* In(unsigned c) { return mStorage[c].data() + 4; }
    float* Out(unsigned c) { return mStorage[2 + c].data() + 4; }

    // One block of `left`/`right` from `at`; outputs appended.
    void Run(const std::vector<float>& left, const std::vector<float>& right, std::size_t at, unsigned inputs = 2,
             unsigned outputs = 2, bool inPlace = false, bool rightAbsent = false)
    {
        std::copy_n(left.begin() + static_cast<long>(at), mBlock, In(0));
        std::copy_n(right.begin() + static_cast<long>(at), mBlock, In(1));
        const float* in[2] = {In(0), rightAbsent ? nullptr : In(1)};
        float* out[2] = {inPlace ? In(0) : Out(0), inPlace ? In(1) : Out(1)};
        dsp::ModuleProcessContext context;
        context.mInputs = in;
        context.mOutputs = out;
        context.mInputCount = inputs;
        context.mOutputCount = outputs;
        context.mFrameCount = mBlock;
        Quorvel::test::FlushDenormals flush;
        dsp::RunModuleBlock(mRig, context);
        mLeft.insert(mLeft.end(), out[0], out[0] + mBlock);
        mRight.insert(mRight.end(), out[1], out[1] + mBlock);
    }

    // Whole signals, block by block.
    void RunAll(const std::vector<float>& left, const std::vector<float>& right)
    {
        for (std::size_t at = 0; at + mBlock <= left.size(); at += mBlock)
            Run(left, right, at);
    }

    std::vector<float> mLeft;
    std::vector<float> mRight;

private:
    VozarOdu& mRig;
    unsigned mBlock;
    std::vector<std::vector<float>> mStorage;
};

// ---------------------------------------------------------------------------------------------
// The flat parameter table: the processor's ids 102-2148 are these indices plus 102.

struct NameRow
{
    unsigned mIndex;
    const char* mName;
};

TEST(VozarOduTable, CountChannelsAndFirstIndices)
{
    VozarOdu rig;
    EXPECT_EQ(VozarOdu::NumParams, 2047u);
    EXPECT_EQ(rig.GetParameterCount(), 2047u);
    EXPECT_EQ(rig.GetAdditionalParameterCount(), 7u);
    EXPECT_EQ(rig.GetInputCount(), 5u);
    EXPECT_EQ(rig.GetOutputCount(), 2u);
    EXPECT_EQ(rig.GetName(), "VozarOdu");
    // The children's ranges as the container table (shared with the processor's tests) has them.
    const auto [row, built] = engine::test::FindBuilt("VozarOdu");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->mMembers.size(), std::size_t(VozarOdu::kChildCount));
    for (std::size_t k = 0; k < row->mMembers.size(); ++k)
        EXPECT_EQ(VozarOdu::FirstIndexOf(k), row->mMembers[k].mFirst) << k;
    EXPECT_EQ(built->mNumParams, VozarOdu::NumParams);
}

TEST(VozarOduTable, NamesAtTheEndsOfEverySection)
{
    static const NameRow rows[] = {
        {0, "VozarOdu_Pedal1_PassThrough_Dummy"},
        {1, "VozarOdu_Pedal1_Chorus_DryWet"},
        {449, "VozarOdu_Pedal1_ModuleType"},
        {455, "VozarOdu_Pedal1_InternalWet"},
        {456, "VozarOdu_Pedal2_PassThrough_Dummy"},
        {905, "VozarOdu_Pedal2_ModuleType"},
        {911, "VozarOdu_Pedal2_InternalWet"},
        {912, "VozarOdu_Pedal3_PassThrough_Dummy"},
        {1361, "VozarOdu_Pedal3_ModuleType"},
        {1367, "VozarOdu_Pedal3_InternalWet"},
        {1368, "VozarOdu_Pedal4_PassThrough_Dummy"},
        {1817, "VozarOdu_Pedal4_ModuleType"},
        {1823, "VozarOdu_Pedal4_InternalWet"},
        {1824, "VozarOdu_Amplifier_PassThrough_Dummy"},
        {1825, "VozarOdu_Amplifier_FenderTwin_Bass"},
        {1873, "VozarOdu_Amplifier_FenderTwin_CompensatedDrive"},
        {1874, "VozarOdu_Amplifier_TargetModuleType"},
        {1875, "VozarOdu_ConvoReverbVariant_LegacyReverb_Wet"},
        {1930, "VozarOdu_ConvoReverbVariant_LegacyReverb_Impulse"},
        {1931, "VozarOdu_ConvoReverbVariant_Reverb_Wet"},
        {1987, "VozarOdu_ConvoReverbVariant_ModuleType"},
        {1991, "VozarOdu_ConvoReverbVariant_FadeOnModuleChange"},
        {1992, "VozarOdu_EnvFollowerInputLeft_Attack"},
        {2003, "VozarOdu_EnvFollowerInputLeft_ConfCntrlRateOutput"},
        {2004, "VozarOdu_EnvFollowerInputRight_Attack"},
        {2015, "VozarOdu_EnvFollowerInputRight_ConfCntrlRateOutput"},
        {2016, "VozarOdu_EnvFollowerOutputLeft_Attack"},
        {2027, "VozarOdu_EnvFollowerOutputLeft_ConfCntrlRateOutput"},
        {2028, "VozarOdu_EnvFollowerOutputRight_Attack"},
        {2039, "VozarOdu_EnvFollowerOutputRight_ConfCntrlRateOutput"},
        {2040, "VozarOdu_InputGain"},
        {2041, "VozarOdu_OutputGain"},
        {2042, "VozarOdu_InputVuLeft"},
        {2043, "VozarOdu_InputVuRight"},
        {2044, "VozarOdu_OutputVuLeft"},
        {2045, "VozarOdu_OutputVuRight"},
        {2046, "VozarOdu_Bypass"},
    };
    VozarOdu rig;
    for (const NameRow& row : rows)
        EXPECT_EQ(engine::test::NameOf(rig, row.mIndex), row.mName) << row.mIndex;
    // The plug-in's preset conversion addresses the slots' types by these keys.
    for (unsigned slot = 0; slot < 4; ++slot)
        EXPECT_EQ(engine::test::NameOf(rig, slot * kPedalParams + Pedal::kModuleType),
                  "VozarOdu_Pedal" + std::to_string(slot + 1) + "_ModuleType");
}

TEST(VozarOduTable, EveryNameIsPresentAndUniqueAndNothingLiesBeyond)
{
    VozarOdu rig;
    std::set<std::string> names;
    for (unsigned i = 0; i < VozarOdu::NumParams; ++i)
    {
        const std::string name = engine::test::NameOf(rig, i);
        ASSERT_EQ(name.rfind("VozarOdu_", 0), 0u) << i;
        EXPECT_TRUE(names.insert(name).second) << "duplicate " << name << " at " << i;
    }
    EXPECT_EQ(names.size(), 2047u);
    EXPECT_EQ(engine::test::NameOf(rig, 2047), "");
    // Writing beyond the table changes nothing that can be read back.
    rig.SetParameterNormalized(2047, 0.7f);
    rig.SetParameterValue(5000, 1.0f);
    EXPECT_EQ(rig.GetParameterNormalized(2047), 0.0f);
}

TEST(VozarOduTable, OwnParametersStartAtTheirMinimumAndMapLinearly)
{
    VozarOdu rig;
    for (unsigned i = VozarOdu::kInputGain; i <= VozarOdu::kBypass; ++i)
        EXPECT_EQ(rig.GetParameterNormalized(i), 0.0f) << i;
    struct Case
    {
        unsigned mIndex;
        float mNormalized;
        float mPlainDb;
    };
    for (const Case& c : {Case{VozarOdu::kInputGain, 0.0f, -20.0f}, Case{VozarOdu::kInputGain, 1.0f, 20.0f},
                          Case{VozarOdu::kOutputGain, 0.0f, -64.0f}, Case{VozarOdu::kOutputGain, 1.0f, 12.0f},
                          Case{VozarOdu::kOutputVuLeft, 0.5f, -30.0f}})
    {
        rig.SetParameterNormalized(c.mIndex, c.mNormalized);
        rig.SetParameterValue(c.mIndex, c.mPlainDb);
        EXPECT_NEAR(rig.GetParameterNormalized(c.mIndex), c.mNormalized, 1e-5f) << c.mIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// Gains and meters, through a chain of pass-through slots with the reverb slot bypassed.

class VozarOduChain : public ::testing::Test
{
protected:
    VozarOduChain()
    {
        SetUnityGains(rig);
        BypassReverbSlot(rig);
    }

    VozarOdu rig;
};

TEST_F(VozarOduChain, UnityChainPassesTheSignalUnchanged)
{
    RigDriver driver(rig);
    const auto left = Sine(440.0, 0.5, kBlock * 200, kRate);
    const auto right = Sine(660.0, 0.25, kBlock * 200, kRate);
    driver.RunAll(left, right);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(driver.mLeft[i], left[i], 1e-6f) << i;
        ASSERT_NEAR(driver.mRight[i], right[i], 1e-6f) << i;
    }
}

struct GainCase
{
    float mInputDb;
    float mOutputDb;
    double mFactor;
};

class VozarOduGains : public VozarOduChain, public ::testing::WithParamInterface<GainCase>
{
};

TEST_P(VozarOduGains, ScaleTheChainAfterAGlide)
{
    const GainCase& c = GetParam();
    RigDriver driver(rig); // Init: the gains start at unity
    rig.SetParameterValue(VozarOdu::kInputGain, c.mInputDb);
    rig.SetParameterValue(VozarOdu::kOutputGain, c.mOutputDb);
    const auto x = Sine(500.0, 0.05, kBlock * 400, kRate);
    driver.RunAll(x, x);
    // No jump: the first block still sounds close to unity.
    EXPECT_NEAR(Rms(driver.mLeft, 0, 8) / Rms(x, 0, 8), 1.0, 0.2);
    // Settled after 0.2 s (four times the smoothing time).
    const std::size_t settled = static_cast<std::size_t>(0.2f * kRate);
    EXPECT_NEAR(Rms(driver.mLeft, settled, x.size()) / Rms(x, settled, x.size()), c.mFactor, 0.01 * c.mFactor);
    EXPECT_NEAR(Rms(driver.mRight, settled, x.size()) / Rms(x, settled, x.size()), c.mFactor, 0.01 * c.mFactor);
}

INSTANTIATE_TEST_SUITE_P(Cases, VozarOduGains,
                         ::testing::Values(GainCase{-20.0f, 0.0f, 0.1}, GainCase{20.0f, 0.0f, 10.0},
                                           GainCase{0.0f, -64.0f, std::pow(10.0, -3.2)},
                                           GainCase{6.0f, 12.0f, std::pow(10.0, 0.9)},
                                           GainCase{-6.0f, -6.0f, std::pow(10.0, -0.6)}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("in", p.mInputDb, "dB_out", p.mOutputDb, "dB"); });

struct MeterCase
{
    float mAmplitude;
    float mInputDb;
    float mOutputDb;
    float mExpectedInput;
    float mExpectedOutput;
};

class VozarOduMeters : public VozarOduChain, public ::testing::WithParamInterface<MeterCase>
{
};

TEST_P(VozarOduMeters, ReadThePeakLevelInDecibelsWithinTheirRange)
{
    const MeterCase& c = GetParam();
    rig.SetParameterValue(VozarOdu::kInputGain, c.mInputDb);
    rig.SetParameterValue(VozarOdu::kOutputGain, c.mOutputDb);
    RigDriver driver(rig);
    const auto x = Sine(1000.0, c.mAmplitude, kBlock * 2000, kRate);
    driver.RunAll(x, x);
    const float readings[4] = {rig.GetParameterNormalized(VozarOdu::kInputVuLeft) * 60.0f - 60.0f,
                               rig.GetParameterNormalized(VozarOdu::kInputVuRight) * 60.0f - 60.0f,
                               rig.GetParameterNormalized(VozarOdu::kOutputVuLeft) * 60.0f - 60.0f,
                               rig.GetParameterNormalized(VozarOdu::kOutputVuRight) * 60.0f - 60.0f};
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_TRUE(std::isfinite(readings[m]));
        EXPECT_GE(readings[m], -60.0f);
        EXPECT_LE(readings[m], 0.0f);
        // The followers' slow attack settles a little below a sine's peak (about 1.7 dB).
        EXPECT_NEAR(readings[m], m < 2 ? c.mExpectedInput : c.mExpectedOutput, 2.5f) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VozarOduMeters,
                         ::testing::Values(MeterCase{0.5f, 0.0f, 0.0f, -6.0f, -6.0f},
                                           MeterCase{0.5f, -6.0f, -12.0f, -12.0f, -24.0f},
                                           MeterCase{0.0f, 0.0f, 0.0f, -60.0f, -60.0f},
                                           MeterCase{0.001f, 0.0f, 0.0f, -60.0f, -60.0f},
                                           MeterCase{0.9f, 20.0f, 12.0f, 0.0f, 0.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("amplitude", p.mAmplitude, "in", p.mInputDb, "dB_out", p.mOutputDb, "dB"); });

// ---------------------------------------------------------------------------------------------
// Bypass.

TEST_F(VozarOduChain, SettledBypassCopiesTheInputWhateverTheGains)
{
    rig.SetParameterValue(VozarOdu::kInputGain, 20.0f);
    rig.SetParameterValue(VozarOdu::kBypass, 1.0f);
    RigDriver driver(rig);
    EXPECT_EQ(rig.GetBypassMix(), 0.0f);
    const auto x = Sine(300.0, 0.7, kBlock * 20, kRate);
    driver.RunAll(x, x);
    EXPECT_EQ(driver.mLeft, x);
    EXPECT_EQ(driver.mRight, x);
}

TEST_F(VozarOduChain, EngagingBypassClearsTheMetersAndFadesToTheDryInputIn50ms)
{
    rig.SetParameterValue(VozarOdu::kInputGain, -20.0f); // the processed signal is 0.1 x the input
    RigDriver driver(rig);
    const auto x = Sine(300.0, 0.5, kBlock * 200, kRate);
    for (std::size_t at = 0; at < kBlock * 100; at += kBlock)
        driver.Run(x, x, at);
    ASSERT_GT(rig.GetParameterNormalized(VozarOdu::kInputVuLeft), 0.5f);

    rig.SetParameterValue(VozarOdu::kBypass, 1.0f);
    dsp::ModuleProcessContext none;
    rig.UpdateParameters(none);
    for (unsigned m = VozarOdu::kInputVuLeft; m <= VozarOdu::kOutputVuRight; ++m)
        EXPECT_EQ(rig.GetParameterNormalized(m), 0.0f) << m;
    const std::size_t start = driver.mLeft.size();
    for (std::size_t at = kBlock * 100; at < x.size(); at += kBlock)
        driver.Run(x, x, at);

    // A linear fade from 0.1 x to 1 x the input over 2205 frames.
    for (std::size_t j = 0; j < 2205; ++j)
    {
        const float dry = x[kBlock * 100 + j];
        if (std::fabs(dry) > 0.2f)
        {
            const double expected = 0.1 + 0.9 * static_cast<double>(j + 1) / 2205.0;
            ASSERT_NEAR(driver.mLeft[start + j] / dry, expected, 2e-3) << j;
        }
    }
    for (std::size_t i = start + 2205; i < x.size(); ++i)
        ASSERT_EQ(driver.mLeft[i], x[i]) << i;
}

// A delay's echoes that were sounding when the rack was bypassed do not come back with it.
TEST(VozarOduBypass, LeavingBypassClearsTheEffectsTails)
{
    for (bool bypassInBetween : {false, true})
    {
        VozarOdu rig;
        SetUnityGains(rig);
        BypassReverbSlot(rig);
        const unsigned delay = Pedal::FirstIndex<Pedal::kDelay>();
        rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kDelay));
        rig.SetParameterValue(Pedal::kWet, 1.0f);
        rig.SetParameterValue(delay + 0, 300.0f); // "DelayTimeMs"
        rig.SetParameterNormalized(delay + 1, 0.8f); // "Feedback"
        RigDriver driver(rig);
        std::vector<float> x = Sine(500.0, 0.5, kBlock * 1000, kRate);
        std::fill(x.begin() + kBlock * 200, x.end(), 0.0f); // a burst, then silence
        std::size_t at = 0;
        for (; at < kBlock * 400; at += kBlock)
            driver.Run(x, x, at);
        ASSERT_GT(Rms(driver.mLeft, kBlock * 250, kBlock * 400), 1e-3); // echoes sounding
        if (bypassInBetween)
        {
            rig.SetParameterValue(VozarOdu::kBypass, 1.0f);
            for (unsigned b = 0; b < 200; ++b, at += kBlock)
                driver.Run(x, x, at);
            rig.SetParameterValue(VozarOdu::kBypass, 0.0f);
        }
        const std::size_t from = driver.mLeft.size();
        for (; at < x.size(); at += kBlock)
            driver.Run(x, x, at);
        const double tail = Rms(driver.mLeft, from, driver.mLeft.size());
        if (bypassInBetween)
            EXPECT_LT(tail, 1e-6);
        else
            EXPECT_GT(tail, 1e-3);
    }
}

// ---------------------------------------------------------------------------------------------
// Channel layouts.

TEST_F(VozarOduChain, OutputCountOtherThanInputCountLeavesTheOutputsUntouched)
{
    RigDriver driver(rig);
    const auto x = Sine(300.0, 0.5, kBlock, kRate);
    std::fill(driver.Out(0), driver.Out(0) + kBlock, 7.0f);
    std::fill(driver.Out(1), driver.Out(1) + kBlock, 7.0f);
    driver.Run(x, x, 0, 2, 1);
    driver.Run(x, x, 0, 1, 2);
    for (float v : driver.mLeft)
        EXPECT_EQ(v, 7.0f);
}

TEST(VozarOduChannels, MonoAndSharedBuffersGiveWhatSeparateStereoBuffersGive)
{
    // A chain with memory and stereo behaviour: chorus, amplifier, reverb.
    const auto setUp = [](VozarOdu& rig) {
        SetUnityGains(rig);
        rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kChorus));
        rig.SetParameterValue(Pedal::kWet, 0.5f);
        rig.SetParameterValue(VozarOdu::FirstIndexOf(VozarOdu::kAmplifier) + Amplifier::kTargetModuleType, 2.0f);
    };
    const auto x = Sine(220.0, 0.4, kBlock * 300, kRate);

    VozarOdu reference;
    setUp(reference);
    RigDriver referenceDriver(reference);
    referenceDriver.RunAll(x, x);

    VozarOdu shared;
    setUp(shared);
    RigDriver sharedDriver(shared);
    for (std::size_t at = 0; at < x.size(); at += kBlock)
        sharedDriver.Run(x, x, at, 2, 2, true);
    EXPECT_EQ(sharedDriver.mLeft, referenceDriver.mLeft);
    EXPECT_EQ(sharedDriver.mRight, referenceDriver.mRight);

    // A mono signal, as one channel or as an absent right input, is the stereo chain's left.
    VozarOdu mono;
    setUp(mono);
    RigDriver monoDriver(mono);
    VozarOdu absent;
    setUp(absent);
    RigDriver absentDriver(absent);
    for (std::size_t at = 0; at < x.size(); at += kBlock)
    {
        monoDriver.Run(x, x, at, 1, 1);
        absentDriver.Run(x, x, at, 2, 2, false, true);
    }
    EXPECT_EQ(monoDriver.mLeft, referenceDriver.mLeft);
    EXPECT_EQ(absentDriver.mLeft, referenceDriver.mLeft);
    EXPECT_EQ(absentDriver.mRight, referenceDriver.mRight);
    EXPECT_GT(Rms(monoDriver.mLeft, 0, x.size()), 0.05);
}

TEST_F(VozarOduChain, BlocksLongerThanAnnouncedRunInPieces)
{
    rig.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kChorus));
    rig.SetParameterValue(Pedal::kWet, 1.0f);
    VozarOdu small;
    SetUnityGains(small);
    BypassReverbSlot(small);
    small.SetParameterValue(Pedal::kModuleType, static_cast<float>(Pedal::kChorus));
    small.SetParameterValue(Pedal::kWet, 1.0f);
    const auto x = Sine(220.0, 0.4, kBlock * 100, kRate);
    RigDriver longBlocks(rig, 4 * kBlock, kBlock);
    RigDriver shortBlocks(small, kBlock, kBlock);
    longBlocks.RunAll(x, x);
    shortBlocks.RunAll(x, x);
    // Parameters are applied once per call, so only the glides' block grid differs.
    ASSERT_EQ(longBlocks.mLeft.size(), shortBlocks.mLeft.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_TRUE(std::isfinite(longBlocks.mLeft[i]));
    const std::size_t late = x.size() / 2;
    EXPECT_NEAR(Rms(longBlocks.mLeft, late, x.size()), Rms(shortBlocks.mLeft, late, x.size()), 0.02);
}

// ---------------------------------------------------------------------------------------------
// The complete rack: four typical pedals, the amplifier and the reverb.

constexpr Pedal::Type kTypicalPedals[4] = {Pedal::kCompressor, Pedal::kChorus, Pedal::kPhaser, Pedal::kDelay};

void SetUpCompleteRack(VozarOdu& rig)
{
    SetUnityGains(rig);
    for (unsigned slot = 0; slot < 4; ++slot)
    {
        const unsigned first = VozarOdu::FirstIndexOf(slot);
        rig.SetParameterValue(first + Pedal::kModuleType, static_cast<float>(kTypicalPedals[slot]));
        rig.SetParameterValue(first + Pedal::kWet, 0.5f);
    }
    const unsigned amp = VozarOdu::FirstIndexOf(VozarOdu::kAmplifier);
    rig.SetParameterValue(amp + Amplifier::kTargetModuleType, static_cast<float>(Amplifier::kTypeFenderTwin));
    rig.SetParameterNormalized(amp + Amplifier::kCompensatedDrive, 0.6f);
    for (unsigned pot : {dsp::FenderTwin::kBass, dsp::FenderTwin::kMid, dsp::FenderTwin::kTreble})
        rig.SetParameterNormalized(amp + Amplifier::kTwinOffset + pot, 0.5f);
    // The compressor's output gain starts at -36 dB (its range's minimum): 0 dB.
    rig.SetParameterNormalized(Pedal::FirstIndex<Pedal::kCompressor>() + dsp::Compressor::kOutputGain, 0.5f);
    const unsigned reverb = VozarOdu::FirstIndexOf(VozarOdu::kReverb);
    rig.SetParameterValue(reverb + ConvoReverbVariant::kModuleType, 1.0f);
    rig.SetParameterValue(reverb + ConvoReverbVariant::kReverbOffset + ConvoReverbVariant::Wrapper::kDryWet, 0.3f);
}

// Runs silent blocks until the reverb slot's selected reverb plays a built engine.
bool WaitForReverbEngine(VozarOdu& rig, RigDriver& driver)
{
    const std::vector<float> silence(kBlock, 0.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int n = 0;; ++n)
    {
        driver.Run(silence, silence, 0);
        const auto& reverb = rig.GetReverb().Modern().Reverb();
        if (n > 2 && reverb.Current() != nullptr && reverb.Next() == nullptr && reverb.Pending() == nullptr)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

TEST(VozarOduCompleteRack, TheVoiceSignalPassesEverySlotFiniteAndAudible)
{
    VozarOdu rig;
    SetUpCompleteRack(rig);
    RigDriver driver(rig);
    ASSERT_TRUE(WaitForReverbEngine(rig, driver));
    EXPECT_EQ(rig.GetAmplifier().GetCurrentAlternative(), Amplifier::kTypeFenderTwin);
    for (unsigned slot = 0; slot < 4; ++slot)
        EXPECT_EQ(rig.GetPedal(slot).GetCurrentAlternative(), kTypicalPedals[slot]);

    // A plucked chord: three decaying partials, then silence.
    const std::size_t length = kBlock * 2000;
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    for (std::size_t i = 0; i < kBlock * 1000; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double v = 0.3 * std::exp(-2.0 * t) *
                         (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) + std::sin(2 * M_PI * 329.6 * t));
        left[i] = static_cast<float>(v);
        right[i] = static_cast<float>(0.9 * v);
    }
    driver.mLeft.clear();
    driver.mRight.clear();
    float meters[4] = {};
    for (std::size_t at = 0; at < length; at += kBlock)
    {
        driver.Run(left, right, at);
        if (at == kBlock * 200)
            for (unsigned m = 0; m < 4; ++m)
                meters[m] = rig.GetParameterNormalized(VozarOdu::kInputVuLeft + m);
    }
    // While the chord sounds every meter reads above its -60 dB floor.
    for (float meter : meters)
        EXPECT_GT(meter, 0.1f);
    for (std::size_t i = 0; i < length; ++i)
    {
        ASSERT_TRUE(std::isfinite(driver.mLeft[i])) << i;
        ASSERT_TRUE(std::isfinite(driver.mRight[i])) << i;
    }
    EXPECT_GT(Rms(driver.mLeft, 0, kBlock * 1000), 1e-3);
    EXPECT_GT(Rms(driver.mRight, 0, kBlock * 1000), 1e-3);
    // The echo and the reverb ring on after the chord.
    EXPECT_GT(Rms(driver.mLeft, kBlock * 1000, kBlock * 1200), 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Real time.

TEST(VozarOduRealTime, ProcessingParameterAndTypeChangesAllocateNothing)
{
    VozarOdu rig;
    SetUpCompleteRack(rig);
    RigDriver driver(rig);
    ASSERT_TRUE(WaitForReverbEngine(rig, driver));
    const auto x = Sine(330.0, 0.4, kBlock, kRate);
    const unsigned amp = VozarOdu::FirstIndexOf(VozarOdu::kAmplifier);
    const unsigned reverb = VozarOdu::FirstIndexOf(VozarOdu::kReverb);
    driver.mLeft.clear();
    driver.mRight.clear();
    driver.mLeft.reserve(kBlock * 2400);
    driver.mRight.reserve(kBlock * 2400);
    Quorvel::test::AllocationCounter counter;
    for (unsigned block = 0; block < 2400; ++block)
    {
        if (block % 30 == 0)
        {
            // Every slot walks through every type.
            for (unsigned slot = 0; slot < 4; ++slot)
                rig.SetParameterValue(VozarOdu::FirstIndexOf(slot) + Pedal::kModuleType,
                                      static_cast<float>((block / 30 + 4 * slot) % Pedal::kTypeCount));
            rig.SetParameterValue(amp + Amplifier::kTargetModuleType, static_cast<float>((block / 30) % 3));
            rig.SetParameterNormalized(VozarOdu::kInputGain, static_cast<float>(block % 7) / 7.0f);
        }
        if (block % 200 == 100)
            rig.SetParameterValue(reverb + ConvoReverbVariant::kModuleType, static_cast<float>((block / 200) % 2));
        if (block % 400 == 150)
            rig.SetParameterValue(VozarOdu::kBypass, 1.0f);
        if (block % 400 == 250)
            rig.SetParameterValue(VozarOdu::kBypass, 0.0f);
        if (block % 90 == 45)
            rig.SetParameterValue(VozarOdu::FirstIndexOf(block % 4) + Pedal::kBypass, static_cast<float>(block % 2));
        driver.Run(x, x, 0);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
