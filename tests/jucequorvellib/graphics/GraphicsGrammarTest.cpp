#include "jucequorvellib/src/graphics/GraphicsGrammar.h"

#include "basictools/CException.h"
#include "support/NoComponentsShared.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

std::string Sanitise(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name.empty() ? "empty" : name;
}

// ---- Gradient directions -------------------------------------------------------------------

struct DirectionCase
{
    const char* text;
    GradientDirection expected;
};

class GradientDirectionTest : public testing::TestWithParam<DirectionCase>
{
};

TEST_P(GradientDirectionTest, GivesStartAndEndPoints)
{
    const auto& c = GetParam();
    const GradientDirection d = ParseGradientDirection(c.text, "knob");
    EXPECT_FLOAT_EQ(d.x0, c.expected.x0);
    EXPECT_FLOAT_EQ(d.y0, c.expected.y0);
    EXPECT_FLOAT_EQ(d.x1, c.expected.x1);
    EXPECT_FLOAT_EQ(d.y1, c.expected.y1);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, GradientDirectionTest,
    testing::Values(DirectionCase{"down", {0, 0, 0, 1}}, DirectionCase{"up", {0, 1, 0, 0}},
                    DirectionCase{"left", {1, 0, 0, 0}}, DirectionCase{"right", {0, 0, 1, 0}},
                    DirectionCase{"0.5,0.5,1,0.5", {0.5f, 0.5f, 1, 0.5f}},
                    DirectionCase{",1/4,0,2-1,1.5", {0.25f, 0, 1, 1.5f}}),
    [](const auto& info) { return Sanitise(info.param.text); });

TEST(GradientDirectionErrors, NonKeywordsWithoutFourCoordinatesNameTheComponent)
{
    for (const char* text : {"Down", "down ", "0,0,1", "", "0,0,1,1,1"})
    {
        EXPECT_THAT(MessageOf([&] { ParseGradientDirection(text, "knob"); }),
                    HasSubstr("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for "
                              "component knob"))
            << text;
    }
    // A fill or stroke reader passes no name: the message ends at "component ".
    const std::string message = MessageOf([] { ParseGradientDirection("sideways", ""); });
    EXPECT_THAT(message, HasSubstr("for component "));
    EXPECT_THAT(message, HasSubstr("jucequorvellib/src/graphics/Gradient"));
}

TEST(GradientDirectionErrors, BadCoordinateExpressionThrows)
{
    EXPECT_THROW(ParseGradientDirection("0,0,W,1", ""), CException);
}

// ---- Gradient stop lists ---------------------------------------------------------------------

TEST(GradientStops, ListsAndSingleColours)
{
    EXPECT_TRUE(ParseGradientStops("", nullptr).empty());

    const auto single = ParseGradientStops("#FF112233", nullptr);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (GradientStop{1.f, 0xFF112233u}));

    const auto three = ParseGradientStops("0,#FF000000;0.5,#80FFFFFF;1,#FF00FF00", nullptr);
    EXPECT_EQ(three, (std::vector<GradientStop>{{0.f, 0xFF000000u}, {0.5f, 0x80FFFFFFu}, {1.f, 0xFF00FF00u}}));

    // The leading semicolon is dropped; expressions are evaluated.
    const auto expressions = ParseGradientStops(";1-1,#FF000000;2/2,#FFFFFFFF", nullptr);
    EXPECT_EQ(expressions, (std::vector<GradientStop>{{0.f, 0xFF000000u}, {1.f, 0xFFFFFFFFu}}));
}

TEST(GradientStops, PositionsUseTheDescriptionsConstantsAndColoursMayHoldCommas)
{
    test::NoComponentsShared shared;
    shared.mDoubleConstants["HALF"] = 0.5;
    const auto stops =
        ParseGradientStops("0,#FF000000;HALF,mix(#FF000000,#FFFFFFFF,0.5);1,#FFFFFFFF", &shared);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_FLOAT_EQ(stops[1].position, 0.5f);
    EXPECT_EQ(stops[1].colour & 0xFF000000u, 0xFF000000u);
    // Without the description the constant is unknown.
    EXPECT_THROW(ParseGradientStops("0,#FF000000;HALF,#FF000000;1,#FFFFFFFF", nullptr), CException);
}

struct StopErrorCase
{
    const char* name;
    const char* text;
    const char* message;
};

class GradientStopErrorTest : public testing::TestWithParam<StopErrorCase>
{
};

TEST_P(GradientStopErrorTest, Throws)
{
    EXPECT_THAT(MessageOf([&] { ParseGradientStops(GetParam().text, nullptr); }), HasSubstr(GetParam().message));
}

constexpr const char* kBadSyntax =
    "Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"";
constexpr const char* kMalformed = "gradient-color attribute malformed. You must define at least 2 positions & "
                                   "colors. First position must be 0.0 and last one must be 1.0.";

INSTANTIATE_TEST_SUITE_P(
    Errors, GradientStopErrorTest,
    testing::Values(StopErrorCase{"TrailingSemicolon", "0,#FF000000;1,#FFFFFFFF;", kBadSyntax},
                    StopErrorCase{"PieceWithoutComma", "0,#FF000000;#FFFFFFFF", kBadSyntax},
                    StopErrorCase{"FirstNotZero", "0.1,#FF000000;1,#FFFFFFFF", kMalformed},
                    StopErrorCase{"LastNotOne", "0,#FF000000;0.9,#FFFFFFFF", kMalformed},
                    StopErrorCase{"OneStopAfterSemicolon", ";0,#FF000000", kMalformed},
                    StopErrorCase{"BadColour", "0,#FF000000;1,nocolour", "Attribute color malformed nocolour"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GradientStops, ToStringRoundTrips)
{
    EXPECT_EQ(GradientStopsToString({}), "");
    EXPECT_EQ(GradientStopsToString({{0.3f, 0xFF112233u}}), "FF112233");
    const std::vector<GradientStop> two{{0.f, 0xFF000000u}, {1.f, 0xFFFFFFFFu}};
    EXPECT_EQ(GradientStopsToString(two), "0.000000,FF000000;1.000000,FFFFFFFF");
    EXPECT_EQ(ParseGradientStops(GradientStopsToString(two), nullptr), two);
}

// ---- Justification ---------------------------------------------------------------------------

struct JustifyCase
{
    const char* text;
    int flags;
};

class JustificationTest : public testing::TestWithParam<JustifyCase>
{
};

TEST_P(JustificationTest, GivesFlags)
{
    EXPECT_EQ(GetJustificationFromAttribute(GetParam().text, "caption"), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Values, JustificationTest,
                         testing::Values(JustifyCase{"c", 36}, JustifyCase{"cc", 36}, JustifyCase{"tl", 9},
                                         JustifyCase{"l", 33}, JustifyCase{"tr", 10}, JustifyCase{"b", 20},
                                         JustifyCase{"jt", 72}, JustifyCase{"TL", 9}, JustifyCase{"36", 36},
                                         JustifyCase{"0x12", 18}, JustifyCase{"0", 0}, JustifyCase{"0abc", 0},
                                         JustifyCase{"20px", 20}),
                         [](const auto& info) { return Sanitise(info.param.text); });

class JustificationErrorTest : public testing::TestWithParam<StopErrorCase>
{
};

TEST_P(JustificationErrorTest, Throws)
{
    const std::string message = MessageOf([&] { GetJustificationFromAttribute(GetParam().text, "caption"); });
    EXPECT_THAT(message, HasSubstr(GetParam().message));
    EXPECT_THAT(message, HasSubstr("GetJustificationFromAttribute"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, JustificationErrorTest,
    testing::Values(
        StopErrorCase{"Empty", "", "Bad justification type for drawable caption: \"\"."},
        StopErrorCase{"ThreeLetters", "tlc", "Bad justification type for drawable caption: \"tlc\"."},
        StopErrorCase{"UnknownLetter", "lX", "Unknown justification flag 'X' for drawable caption: \"lX\"."},
        StopErrorCase{"TwoHorizontal", "lr", "2 horizontal flags in justification type for drawable caption: \"lr\"."},
        StopErrorCase{"TwoVertical", "tb", "2 vertical flags in justification type for drawable caption: \"tb\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Side and corner flags ---------------------------------------------------------------------

struct SidesCase
{
    const char* text;
    int maxLetters;
    int sides;
};

class SidesTest : public testing::TestWithParam<SidesCase>
{
};

TEST_P(SidesTest, GivesSides)
{
    EXPECT_EQ(GetSidesFromAttribute(GetParam().text, "panel", GetParam().maxLetters), GetParam().sides);
}

INSTANTIATE_TEST_SUITE_P(Values, SidesTest,
                         testing::Values(SidesCase{"t", 2, kSideTop}, SidesCase{"tl", 2, kSideTop | kSideLeft},
                                         SidesCase{"a", 2, kAllSides}, SidesCase{"1", 2, kAllSides},
                                         SidesCase{"0x1", 2, kAllSides}, SidesCase{"2", 2, 0},
                                         SidesCase{"0", 2, 0}, SidesCase{"BR", 2, kSideBottom | kSideRight},
                                         SidesCase{"tlr", 3, kSideTop | kSideLeft | kSideRight}),
                         [](const auto& info) {
                             return Sanitise(info.param.text) + "_max" + std::to_string(info.param.maxLetters);
                         });

TEST(SidesErrors, TooManyLettersAndUnknownLetters)
{
    EXPECT_EQ(MessageOf([] { GetSidesFromAttribute("tlr", "panel", 2); }).find("Bad corner flag for drawable panel: "
                                                                              "\"tlr\"."),
              0u);
    EXPECT_THAT(MessageOf([] { GetSidesFromAttribute("", "panel", 2); }),
                StartsWith("Bad corner flag for drawable panel: \"\"."));
    EXPECT_THAT(MessageOf([] { GetSidesFromAttribute("tx", "panel", 2); }),
                StartsWith("Unknown Corner flag 'x' for drawable panel: \"tx\"."));
    EXPECT_THAT(MessageOf([] { GetSidesFromAttribute("tx", "panel", 2); }), HasSubstr("GetSidesFromAttribute"));
}

TEST(CornersFromSides, ACornerIsRoundedWhenEitherOfItsSidesIs)
{
    const RoundedCorners top = CornersFromSides(kSideTop);
    EXPECT_TRUE(top.topLeft && top.topRight);
    EXPECT_FALSE(top.bottomLeft || top.bottomRight);

    const RoundedCorners topLeft = CornersFromSides(kSideTop | kSideLeft);
    EXPECT_TRUE(topLeft.topLeft && topLeft.topRight && topLeft.bottomLeft);
    EXPECT_FALSE(topLeft.bottomRight);

    const RoundedCorners none = CornersFromSides(0);
    EXPECT_FALSE(none.topLeft || none.topRight || none.bottomLeft || none.bottomRight);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
