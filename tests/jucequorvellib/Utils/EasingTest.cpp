#include "jucequorvellib/src/Utils/Easing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Quorvel::JuceQuorvelLib::Easing;

struct EasedPoint
{
    const char* curve;
    float position;
    float expected;
};

std::string PointName(const testing::TestParamInfo<EasedPoint>& info)
{
    return std::string(info.param.curve) + "_at_" + std::to_string(static_cast<int>(info.param.position * 100.0F));
}

class EasingCurveTest : public testing::TestWithParam<EasedPoint>
{
};

// Values worked out by hand from the textbook equations: a swapped or mistyped curve shows here.
TEST_P(EasingCurveTest, GivesTheTextbookValue)
{
    const EasedPoint& point = GetParam();
    EXPECT_NEAR(Easing::Apply(point.position, Easing::FromName(point.curve)), point.expected, 2e-5F);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EasingCurveTest,
    testing::Values(EasedPoint{"Linear", 0.3F, 0.3F}, EasedPoint{"InQuad", 0.5F, 0.25F},
                    EasedPoint{"OutQuad", 0.5F, 0.75F}, EasedPoint{"InOutQuad", 0.25F, 0.125F},
                    EasedPoint{"InOutQuad", 0.75F, 0.875F}, EasedPoint{"InCubic", 0.5F, 0.125F},
                    EasedPoint{"OutCubic", 0.5F, 0.875F}, EasedPoint{"InOutCubic", 0.25F, 0.0625F},
                    EasedPoint{"InQuart", 0.5F, 0.0625F}, EasedPoint{"OutQuart", 0.5F, 0.9375F},
                    EasedPoint{"InOutQuart", 0.25F, 0.03125F}, EasedPoint{"InQuint", 0.5F, 0.03125F},
                    EasedPoint{"OutQuint", 0.5F, 0.96875F}, EasedPoint{"InOutQuint", 0.25F, 0.015625F},
                    EasedPoint{"SineEaseIn", 0.5F, 0.2928932F}, EasedPoint{"SineEaseOut", 0.5F, 0.7071068F},
                    EasedPoint{"SineEaseInOut", 0.25F, 0.1464466F}, EasedPoint{"CircularEaseIn", 0.5F, 0.1339746F},
                    EasedPoint{"CircularEaseOut", 0.5F, 0.8660254F},
                    EasedPoint{"CircularEaseInOut", 0.25F, 0.0669873F},
                    EasedPoint{"ExponentialEaseIn", 0.5F, 0.03125F}, EasedPoint{"ExponentialEaseOut", 0.5F, 0.96875F},
                    EasedPoint{"ExponentialEaseInOut", 0.25F, 0.015625F},
                    EasedPoint{"ElasticEaseIn", 0.5F, -0.015625F}, EasedPoint{"ElasticEaseOut", 0.5F, 1.015625F},
                    EasedPoint{"ElasticEaseInOut", 0.25F, 0.0119694F}, EasedPoint{"BackEaseIn", 0.5F, -0.0876975F},
                    EasedPoint{"BackEaseOut", 0.5F, 1.0876975F}, EasedPoint{"BackEaseInOut", 0.25F, -0.0996818F},
                    EasedPoint{"BounceEaseIn", 0.5F, 0.234375F}, EasedPoint{"BounceEaseOut", 0.5F, 0.765625F},
                    EasedPoint{"BounceEaseInOut", 0.25F, 0.1171875F}),
    PointName);

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne)
{
    for (int type = 0; type < Easing::kCount; ++type) {
        const auto curve = static_cast<Easing::EasingType>(type);
        EXPECT_NEAR(Easing::Apply(0.0F, curve), 0.0F, 1e-5F) << Easing::Names[static_cast<std::size_t>(type)];
        EXPECT_NEAR(Easing::Apply(1.0F, curve), 1.0F, 1e-5F) << Easing::Names[static_cast<std::size_t>(type)];
    }
}

TEST(EasingTest, NamesNumberTheCurvesInOrderAndUnknownNamesAreLinear)
{
    EXPECT_EQ(Easing::FromName("Linear"), 0);
    EXPECT_EQ(Easing::FromName("InQuad"), 1);
    EXPECT_EQ(Easing::FromName("InOutQuint"), 12);
    EXPECT_EQ(Easing::FromName("SineEaseIn"), 13);
    EXPECT_EQ(Easing::FromName("ExponentialEaseInOut"), 21);
    EXPECT_EQ(Easing::FromName("BounceEaseInOut"), 30);
    EXPECT_EQ(static_cast<int>(Easing::BounceEaseInOut), 30);
    // Every listed name reads back as its own position.
    for (std::size_t i = 0; i < Easing::Names.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(Easing::FromName(Easing::Names[i])), i) << Easing::Names[i];
    for (const char* name : {"", "linear", "inquad", "InQuad ", "InQuadEase", "EaseIn", "Bounce"})
        EXPECT_EQ(Easing::FromName(name), Easing::Linear) << name;
    EXPECT_FLOAT_EQ(Easing::Apply(0.4F, static_cast<Easing::EasingType>(99)), 0.4F);
}

} // namespace
