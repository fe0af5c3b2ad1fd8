#include "engine/dsp/ModuleParam.h"
#include "engine/dsp/UnitModule.h"

#include "BlockHarness.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;

struct SteppedCase
{
    float start;
    float step;
    float normalized;
    float plain;
};

class ModuleParamStepped : public ::testing::TestWithParam<SteppedCase>
{
};

// Five values; each owns an equal share of [0, 1] and 1 gives the last value.
TEST_P(ModuleParamStepped, NormalizedSelectsItsStep)
{
    const auto& c = GetParam();
    ModuleParam p = ModuleParam::Stepped("Steps", 5, c.start, c.step);
    p.SetNormalizedValue(c.normalized);
    EXPECT_EQ(p.GetPlainValue(), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleParamStepped,
                         ::testing::Values(SteppedCase{0, 1, 0.5f, 2}, SteppedCase{0, 1, 1.0f, 4},
                                           SteppedCase{0, 1, 0.99f, 4}, SteppedCase{0, 1, 0.0f, 0},
                                           SteppedCase{0, 1, 0.19f, 0}, SteppedCase{0, 1, 0.21f, 1},
                                           SteppedCase{4, -1, 0.0f, 4}, SteppedCase{4, -1, 1.0f, 0},
                                           SteppedCase{4, -1, 0.5f, 2}, SteppedCase{10, 2.5f, 0.6f, 17.5f},
                                           SteppedCase{0, 1, 1.5f, 4}, SteppedCase{0, 1, -0.5f, 0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("start", p.start, "step", p.step, "at", p.normalized); });

TEST(ModuleParam, SteppedPlainGivesItsNormalizedPosition)
{
    ModuleParam up = ModuleParam::Stepped("Up", 5, 0.0f, 1.0f);
    up.SetPlainValue(3.0f);
    EXPECT_EQ(up.GetNormalizedValue(), 0.75f);
    EXPECT_EQ(up.GetPlainValue(), 3.0f);
    ModuleParam down = ModuleParam::Stepped("Down", 5, 4.0f, -1.0f);
    down.SetPlainValue(3.0f);
    EXPECT_EQ(down.GetNormalizedValue(), 0.25f);
    ModuleParam single = ModuleParam::Stepped("Single", 1, 7.0f, 1.0f);
    single.SetNormalizedValue(0.9f);
    EXPECT_EQ(single.GetPlainValue(), 7.0f);
    single.SetPlainValue(7.0f);
    EXPECT_EQ(single.GetNormalizedValue(), 0.0f);
}

TEST(ModuleParam, PlainKindPassesValuesThroughEvenOutsideTheUnitRange)
{
    ModuleParam p("Plain");
    for (float v : {-3.5f, 0.25f, 7.0f})
    {
        p.SetNormalizedValue(v);
        EXPECT_EQ(p.GetPlainValue(), v);
        p.SetPlainValue(v);
        EXPECT_EQ(p.GetNormalizedValue(), v);
    }
}

TEST(ModuleParam, ReversedLinearRunsFromMaximumToMinimum)
{
    ModuleParam p = ModuleParam::WithMapping("Rev", 1, true, 0.0f, 10.0f, 1.0f, 0.5f);
    EXPECT_EQ(p.GetPlainValue(), 10.0f); // agrees with normalized 0 from the start
    p.SetNormalizedValue(0.0f);
    EXPECT_EQ(p.GetPlainValue(), 10.0f);
    p.SetPlainValue(2.5f);
    EXPECT_FLOAT_EQ(p.GetNormalizedValue(), 0.75f);
    p.SetPlainValue(15.0f); // clamped into the range before mapping
    EXPECT_EQ(p.GetNormalizedValue(), 0.0f);
    p.SetPlainValue(-4.0f);
    EXPECT_EQ(p.GetNormalizedValue(), 1.0f);
}

TEST(ModuleParam, ExponentialMappingRoundTrips)
{
    ModuleParam p = ModuleParam::WithMapping("Freq", 4, false, 20.0f, 20000.0f, 6.0f, 0.5f);
    EXPECT_EQ(p.GetPlainValue(), 20.0f);
    for (float plain : {20.0f, 100.0f, 1000.0f, 19999.0f})
    {
        p.SetPlainValue(plain);
        const float n = p.GetNormalizedValue();
        p.SetNormalizedValue(n);
        EXPECT_NEAR(p.GetPlainValue(), plain, plain * 1e-4f);
    }
}

namespace {

struct ModulationCase
{
    const char* name;
    unsigned inputCount; // the context's input count
    bool present;
    float marker;
    float firstSample;
    float expectedPlain;
    bool counts;
};

void PrintTo(const ModulationCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class ModuleParamModulation : public ::testing::TestWithParam<ModulationCase>
{
};

// Linear over [0, 10] at normalized 0.8; modulation on input 2.
TEST_P(ModuleParamModulation, InputCountsOnlyWhenPresentAndMarkedActive)
{
    const auto& c = GetParam();
    BlockHarness block(3, 1, 8);
    block.Fill(2, c.firstSample);
    block.In(2)[5] = -0.5f;
    block.In(2)[-1] = c.marker;
    if (!c.present)
        block.Detach(2);
    block.Context().mInputCount = c.inputCount;

    ModuleParam p = ModuleParam::WithMapping("Depth", 1, false, 0.0f, 10.0f, 1.0f, 0.5f);
    p.SetNormalizedValue(0.8f);
    EXPECT_FLOAT_EQ(p.GetModulatedValue(block.Context(), 2), c.expectedPlain);
    EXPECT_FLOAT_EQ(p.GetPlainValue(), 8.0f); // the cache is never touched

    alignas(16) float perSample[8];
    p.GetModulatedBlock(block.Context(), 2, perSample);
    EXPECT_FLOAT_EQ(perSample[0], c.expectedPlain);
    EXPECT_FLOAT_EQ(perSample[5], c.counts ? 3.0f : 8.0f); // 0.8 - 0.5 when it counts
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ModuleParamModulation,
    ::testing::Values(ModulationCase{"Active", 3, true, 1.0f, 0.1f, 9.0f, true},
                      ModulationCase{"ActiveClampsAtTheTop", 3, true, 1.0f, 0.3f, 10.0f, true},
                      ModulationCase{"ActiveClampsAtTheBottom", 3, true, 1.0f, -2.0f, 0.0f, true},
                      ModulationCase{"MarkerZero", 3, true, 0.0f, 0.1f, 8.0f, false},
                      ModulationCase{"MarkerNaN", 3, true, std::numeric_limits<float>::quiet_NaN(), 0.1f, 8.0f, false},
                      ModulationCase{"PointerMissing", 3, false, 1.0f, 0.1f, 8.0f, false},
                      ModulationCase{"IndexBeyondTheCount", 2, true, 1.0f, 0.1f, 8.0f, false}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name); });

TEST(ModuleParam, MapBlockMatchesSingleValues)
{
    for (ModuleParam p : {ModuleParam::WithMapping("Exp", 4, false, 20.0f, 20000.0f, 6.0f, 0.5f),
                          ModuleParam::WithMapping("RevLin", 1, true, -15.0f, 15.0f, 1.0f, 0.5f),
                          ModuleParam::Stepped("Steps", 16, 0.0f, 1.0f), ModuleParam("Plain")})
    {
        alignas(16) float values[8] = {0.0f, 0.1f, 0.25f, 0.5f, 0.66f, 0.9f, 0.999f, 1.0f};
        alignas(16) float mapped[8];
        p.MapBlock(mapped, values, 8);
        for (int i = 0; i < 8; ++i)
        {
            p.SetNormalizedValue(values[i]);
            EXPECT_NEAR(mapped[i], p.GetPlainValue(), std::fabs(p.GetPlainValue()) * 1e-5f + 1e-5f)
                << p.GetName() << " at " << values[i];
        }
    }
}

namespace {

class ProbeModule : public UnitModule
{
public:
    ProbeModule() : UnitModule("Filter", 2, 2, std::vector<std::string>{"Freq", "Q"}) {}
    void SetSampleRate(unsigned, float) override { ++mRateCalls; }
    void Reset(bool hard) override { mLastReset = hard ? 2 : 1; }
    bool UpdateParameters(const ModuleProcessContext&) override
    {
        mSawChanged = IsParamChanged(0);
        return mAccept;
    }
    bool Process(const ModuleProcessContext&) override
    {
        ++mProcessed;
        return true;
    }
    int mRateCalls = 0;
    int mLastReset = 0;
    int mProcessed = 0;
    bool mAccept = true;
    bool mSawChanged = false;
};

} // namespace

TEST(UnitModule, ChangeFlagsFollowValueChangesOnly)
{
    ProbeModule m;
    EXPECT_FALSE(m.IsParamChanged(0));
    m.SetParameterNormalized(0, 0.4f);
    EXPECT_TRUE(m.IsParamChanged(0));
    m.SetParamsChanged(false);
    m.SetParameterNormalized(0, 0.4f);
    EXPECT_FALSE(m.IsParamChanged(0));
    m.SetParameterValue(0, 0.4f);
    EXPECT_FALSE(m.IsParamChanged(0));
    m.SetParameterValue(0, 0.5f);
    EXPECT_TRUE(m.IsParamChanged(0));
    m.SetParameterNormalized(0, 0.5f); // already set: stays set
    EXPECT_TRUE(m.IsParamChanged(0));
    EXPECT_FALSE(m.IsParamChanged(1));
    EXPECT_EQ(m.GetParameterNormalized(0), 0.5f);
}

TEST(UnitModule, IndicesBeyondTheCountAreIgnored)
{
    ProbeModule m;
    EXPECT_TRUE(m.SetParameterNormalized(7, 0.5f));
    EXPECT_TRUE(m.SetParameterValue(7, 0.5f));
    EXPECT_EQ(m.GetParameterNormalized(7), 0.0f);
    char text[16];
    ParamNameBuffer name(text, sizeof text);
    m.GetParameterName(7, name);
    EXPECT_EQ(name.mLength, 0u);
}

TEST(UnitModule, NamesAreBoundedButCountTheFullLength)
{
    ProbeModule m;
    char text[8];
    ParamNameBuffer small(text, sizeof text);
    m.GetParameterName(0, small);
    EXPECT_EQ(small.View(), "Filter_");
    EXPECT_EQ(small.mRequestedLength, 11u);

    char large[64];
    ParamNameBuffer big(large, sizeof large);
    m.GetParameterName(1, big);
    EXPECT_STREQ(large, "Filter_Q");

    char one[1];
    ParamNameBuffer none(one, 1);
    m.GetParameterName(0, none);
    EXPECT_EQ(none.mLength, 0u);
    EXPECT_EQ(none.mRequestedLength, 11u);
}

TEST(ModuleProtocol, InitPreparesResetsAndMarksEverything)
{
    ProbeModule m;
    m.SetFirstBlock(false);
    m.Init(44, 44100.0f);
    EXPECT_EQ(m.mRateCalls, 1);
    EXPECT_EQ(m.mLastReset, 2);
    EXPECT_TRUE(m.IsFirstBlock());
    EXPECT_TRUE(m.IsParamChanged(0) && m.IsParamChanged(1));

    BlockHarness block(2, 2, 44);
    EXPECT_TRUE(RunModuleBlock(m, block.Context()));
    EXPECT_TRUE(m.mSawChanged);
    EXPECT_FALSE(m.IsFirstBlock());
    EXPECT_FALSE(m.IsParamChanged(0));

    m.ResetModule(false);
    EXPECT_EQ(m.mLastReset, 1);
    EXPECT_TRUE(m.IsFirstBlock());
    EXPECT_FALSE(m.IsParamChanged(0));
    m.ResetModule(true);
    EXPECT_TRUE(m.IsParamChanged(0));
}

// A module that declines the block, or gets more channels than it declares, is skipped and
// keeps its pending changes for the next block.
TEST(ModuleProtocol, SkippedBlocksKeepPendingChanges)
{
    ProbeModule m;
    m.Init(44, 44100.0f);
    BlockHarness block(2, 2, 44);
    m.mAccept = false;
    EXPECT_FALSE(RunModuleBlock(m, block.Context()));
    m.mAccept = true;
    BlockHarness wide(3, 2, 44);
    EXPECT_FALSE(RunModuleBlock(m, wide.Context()));
    EXPECT_EQ(m.mProcessed, 0);
    EXPECT_TRUE(m.IsParamChanged(0));
    EXPECT_TRUE(m.IsFirstBlock());
    EXPECT_TRUE(RunModuleBlock(m, block.Context()));
    EXPECT_EQ(m.mProcessed, 1);
    EXPECT_FALSE(m.IsParamChanged(0));
}
