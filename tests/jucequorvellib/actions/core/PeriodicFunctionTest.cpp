#include "jucequorvellib/src/actions/core/PeriodicFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

std::vector<float> PlayTicks(const FunctionSettings& settings, int ticks)
{
    PeriodicFunction function(settings);
    std::vector<float> values;
    for (int i = 0; i < ticks; ++i)
        values.push_back(function.Tick(std::nullopt, [] { return 0.5F; }));
    return values;
}

FunctionSettings Settings(FunctionType type, bool reverse = false, int increment = 100, int period = 1000)
{
    FunctionSettings settings;
    settings.type = type;
    settings.reverse = reverse;
    settings.incrementTime = increment;
    settings.functionTime = period;
    return settings;
}

struct SequenceCase
{
    const char* name;
    FunctionSettings settings;
    std::vector<float> expected; // the first ticks
};

class FunctionSequences : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(FunctionSequences, TicksPlayThePeriodThenWrap)
{
    const auto& c = GetParam();
    const auto values = PlayTicks(c.settings, static_cast<int>(c.expected.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], c.expected[i], 1e-5F) << "tick " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    FunctionGenerator, FunctionSequences,
    testing::Values(
        SequenceCase{"Linear",
                     Settings(FunctionType::Linear),
                     {0.0F, 0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F, 1.0F, 0.0F, 0.1F}},
        SequenceCase{"LinearReverse",
                     Settings(FunctionType::Linear, true),
                     {1.0F, 0.9F, 0.8F, 0.7F, 0.6F, 0.5F, 0.4F, 0.3F, 0.2F, 0.1F, 0.0F, 1.0F, 0.9F}},
        SequenceCase{"CosineStartsAtTheMaximum", Settings(FunctionType::Cosine, false, 100, 400), {1.0F, 0.5F, 0.0F, 0.5F, 1.0F, 1.0F, 0.5F}},
        SequenceCase{"SineStartsInTheMiddle", Settings(FunctionType::Sine, false, 100, 400), {0.5F, 1.0F, 0.5F, 0.0F, 0.5F, 0.5F, 1.0F}},
        SequenceCase{"SquareAlternatesEveryTick", Settings(FunctionType::Square, false, 10, 1000), {1.0F, 0.0F, 1.0F, 0.0F}},
        SequenceCase{"PureSineSpansMinusOneToOne", Settings(FunctionType::PureSine, false, 100, 400), {0.0F, 1.0F, 0.0F, -1.0F, 0.0F, 0.0F}},
        SequenceCase{"RandomWithinTheRange", Settings(FunctionType::Random), {0.5F, 0.5F}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST(FunctionGenerator, ExponentialRisesBelowTheMaximumThenDrops)
{
    const auto values = PlayTicks(Settings(FunctionType::Exponential), 12);
    EXPECT_EQ(values[0], 0.0F);
    EXPECT_NEAR(values[10], 1.0F - std::exp(-5.0F), 1e-5F);
    EXPECT_EQ(values[11], 0.0F);
    for (std::size_t i = 1; i <= 10; ++i)
        EXPECT_GT(values[i], values[i - 1]);
}

TEST(FunctionGenerator, IncrementMustBeAtLeastOneAndBelowHalfThePeriod)
{
    EXPECT_FALSE(PeriodicFunction::IsValidIncrement(100, 200));
    EXPECT_TRUE(PeriodicFunction::IsValidIncrement(99, 200));
    EXPECT_FALSE(PeriodicFunction::IsValidIncrement(0, 200));
    EXPECT_FALSE(PeriodicFunction::IsValidIncrement(-5, 200));
    PeriodicFunction function(Settings(FunctionType::Linear, false, 99, 200));
    EXPECT_EQ(function.GetSteps(), 2);
}

TEST(FunctionGenerator, SecondParameterSetsThePeriodFromTheNextTick)
{
    PeriodicFunction function(Settings(FunctionType::Linear, false, 100, 1000));
    function.Tick(0.0F, nullptr);
    EXPECT_EQ(function.GetFunctionTime(), 10000);
    EXPECT_EQ(function.GetSteps(), 100);
    function.Tick(1.0F, nullptr);
    EXPECT_EQ(function.GetFunctionTime(), 100);
    EXPECT_EQ(function.GetEffectiveType(), FunctionType::Square);
}

TEST(FunctionGenerator, TypeNames)
{
    EXPECT_EQ(ParseFunctionType("pure-cosine"), FunctionType::PureCosine);
    EXPECT_EQ(ParseFunctionType("random"), FunctionType::Random);
    EXPECT_FALSE(ParseFunctionType("Sine").has_value());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
