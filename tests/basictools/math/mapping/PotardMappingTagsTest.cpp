#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/ParamNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

using Quorvel::CException;
using Quorvel::MappingTools::AnyPotardMapping;
using Quorvel::MappingTools::CreatePotardMapping;
using Quorvel::MappingTools::CreatePotardMappingFromString;
using Quorvel::MappingTools::FormatFloat;

// A tag and the mapping that its type id, order and centre give.
struct TagCase
{
    const char* tag;
    unsigned typeId;
    float order;
    float center;
};

void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << '"' << c.tag << '"';
}

class MappingTag : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(MappingTag, GivesTheMappingOfItsTypeId)
{
    const auto& c = GetParam();
    const AnyPotardMapping fromTag = CreatePotardMappingFromString(c.tag, 2, 10.0f, 30.0f);
    const AnyPotardMapping expected = CreatePotardMapping(c.typeId, 2, 10.0f, 30.0f, c.order, c.center);

    EXPECT_EQ(fromTag.GetAlternative(), expected.GetAlternative());
    EXPECT_EQ(fromTag.GetMapping().GetOrder(), expected.GetMapping().GetOrder());
    EXPECT_EQ(fromTag.GetMapping().GetCenter(), expected.GetMapping().GetCenter());
    EXPECT_EQ(fromTag.IsAbsolute(), expected.IsAbsolute());
    EXPECT_EQ(fromTag.GetMinimum(), 10.0f);
    EXPECT_EQ(fromTag.GetMaximum(), 30.0f);
    EXPECT_EQ(fromTag.GetPrecision(), 2);
    EXPECT_EQ(fromTag.GetDetailPrecision(), 2);
    EXPECT_FALSE(fromTag.IsReversed());
    for (const float x : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f})
        EXPECT_EQ(fromTag.ToPlainValue(x), expected.ToPlainValue(x)) << "x = " << x;
}

INSTANTIATE_TEST_SUITE_P(
    Valid, MappingTag,
    ::testing::Values(TagCase{"linear", 1, 1.0f, 0.5f}, TagCase{"reverse", 13, 1.0f, 0.5f},
                      TagCase{"X", 2, 1.0f, 0.5f}, TagCase{"X(2)", 2, 2.0f, 0.5f},
                      TagCase{"X(2,0.3)", 2, 2.0f, 0.3f}, TagCase{"X( 2.5)", 2, 2.5f, 0.5f},
                      TagCase{"X(+2)", 2, 2.0f, 0.5f}, TagCase{"X(2.5mm)", 2, 2.5f, 0.5f},
                      TagCase{"InvX(3)", 3, 3.0f, 0.5f}, TagCase{"Exp(-2)", 4, -2.0f, 0.5f},
                      TagCase{"BipolarExp(3)", 5, 3.0f, 0.5f}, TagCase{"BipolarX(2)", 6, 2.0f, 0.5f},
                      TagCase{"BipolarVariableCenterInvPow(2,0.3)", 7, 2.0f, 0.3f},
                      TagCase{"BipolarVariableCenterInvPow(2)", 7, 2.0f, 0.5f},
                      TagCase{"PotA", 8, 0.0f, 0.0f}, TagCase{"PotA(3,4)", 8, 0.0f, 0.0f},
                      TagCase{"EnveloppeTime(1)", 9, 0.0f, 0.0f}, TagCase{"MixerTime", 10, 0.0f, 0.0f},
                      TagCase{"VuMeter", 11, 0.0f, 0.0f}, TagCase{"Harmonic(4)", 12, 4.0f, 0.5f},
                      TagCase{"PiecewiseLinear(0.5)", 14, 0.5f, 0.5f}, TagCase{"Inverse(1,2)", 15, 1.0f, 2.0f},
                      TagCase{"StToFreq(20,121)", 16, 20.0f, 121.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.tag, info.index); });

struct RefusedTag
{
    const char* tag;
    const char* message;
};

void PrintTo(const RefusedTag& c, std::ostream* os)
{
    *os << '"' << c.tag << '"';
}

class RefusedMappingTag : public ::testing::TestWithParam<RefusedTag>
{
};

TEST_P(RefusedMappingTag, ThrowsWithItsMessage)
{
    const auto& c = GetParam();
    try {
        CreatePotardMappingFromString(c.tag, -1, 0.0f, 1.0f);
        FAIL() << "accepted";
    } catch (const CException& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith(std::string(c.message) + "("));
    }
}

#define MALFORMED(tag)                                                                                           \
    RefusedTag                                                                                                   \
    {                                                                                                            \
        tag, "Not well formed mapping tag " tag " - Expected: Type(Order,Center), where order is a float and " \
             "type can be X,InvX,Exp,BipolarExp,BipolarX"                                                        \
    }

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedMappingTag,
    ::testing::Values(RefusedTag{"Linear", "Potard Mapping not found Linear"},
                      RefusedTag{"Foo(2)", "Potard Mapping not found Foo(2)"},
                      RefusedTag{"", "Potard Mapping not found "}, MALFORMED("X()"), MALFORMED("X(abc)"),
                      MALFORMED("X(2"), MALFORMED("X(23"), MALFORMED("X(2,3"), MALFORMED("PotA(3"),
                      MALFORMED("X(2,)"), MALFORMED("X(,2)"), MALFORMED("X(1e50)"), MALFORMED("Foo(abc)"),
                      RefusedTag{"Inverse(2,1)", "Max value must be bigger than min value"},
                      RefusedTag{"Inverse(-1,1)", "Inverse Mapping range should not cross 0 value"},
                      RefusedTag{"X(0)", "Mapping power must be a finite number above 0"},
                      RefusedTag{"X(nan)", "Mapping power must be a finite number above 0"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.tag, info.index); });

TEST(MappingTag, AbsoluteTagIgnoresTheRange)
{
    const auto holder = CreatePotardMappingFromString("StToFreq(20,121)", -1, 0.0f, 1.0f);
    EXPECT_TRUE(holder.IsAbsolute());
    EXPECT_FLOAT_EQ(holder.ToPlainValue(0.0f), 20.0f);
    EXPECT_FLOAT_EQ(holder.ToPlainValue(1.0f), 20480.0f);
}

struct FormatCase
{
    int precision;
    float value;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value << " with precision " << c.precision;
}

class FormatFloatText : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatFloatText, Prints)
{
    const auto& c = GetParam();
    EXPECT_EQ(FormatFloat(c.precision, c.value), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatFloatText,
    ::testing::Values(FormatCase{-1, 0.0004f, "0.00"}, FormatCase{-1, 0.5f, "0.500"}, FormatCase{-1, 5.0f, "5.00"},
                      FormatCase{-1, 50.0f, "50.0"}, FormatCase{-1, 500.0f, "500"}, FormatCase{-1, -0.0001f, "0.00"},
                      FormatCase{-1, -7.25f, "-7.25"}, FormatCase{2, -0.0001f, "0.00"}, FormatCase{2, -0.0f, "0.00"},
                      FormatCase{2, 0.125f, "0.13"}, FormatCase{2, -0.125f, "-0.13"}, FormatCase{0, 2.5f, "3"},
                      FormatCase{0, -2.5f, "-3"}, FormatCase{3, 1234.5678f, "1234.568"},
                      FormatCase{9, 1.0f, "1.000000000"}, FormatCase{12, 0.5f, "0.500000000"},
                      FormatCase{40, 0.25f, "0.250000000"},
                      FormatCase{0, std::numeric_limits<float>::max(),
                                 "340282346638528859811704183484516925440"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("precision", p.precision, "value", p.value, info.index); });

} // namespace
