#include "jucequorvellib/src/graphics/AttributeValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace Quorvel::JuceQuorvelLib {
namespace {

TEST(AttributeValueConversion, NumbersConvertTowardZeroAndAcrossKinds)
{
    EXPECT_EQ(AttributeValue(2.7).ToInt(), 2);
    EXPECT_EQ(AttributeValue(-0.5).ToInt(), 0);
    EXPECT_EQ(AttributeValue(true).ToUnsigned(), 1u);
    EXPECT_EQ(AttributeValue(7u).ToInt64(), 7);
    EXPECT_DOUBLE_EQ(AttributeValue(3).ToDouble(), 3.0);
    EXPECT_FALSE(AttributeValue(std::nan("")).ToBool());
    EXPECT_TRUE(AttributeValue(0.25).ToBool());
    const int viaImplicit = AttributeValue(4.9f);
    EXPECT_EQ(viaImplicit, 4);
}

struct FailureCase
{
    const char* name;
    std::function<void()> convert;
    bool outOfRange; // else invalid_argument
    const char* message;
};

class AttributeValueFailureTest : public testing::TestWithParam<FailureCase>
{
};

TEST_P(AttributeValueFailureTest, ThrowsWithTheMessage)
{
    const auto& c = GetParam();
    try
    {
        c.convert();
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_TRUE(c.outOfRange);
        EXPECT_STREQ(e.what(), c.message);
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_FALSE(c.outOfRange);
        EXPECT_STREQ(e.what(), c.message);
    }
}

const std::string kReferenced = "abc";

INSTANTIATE_TEST_SUITE_P(
    Messages, AttributeValueFailureTest,
    testing::Values(
        FailureCase{"NegativeToUnsigned", [] { (void)AttributeValue(-0.5).ToUnsigned(); }, true,
                    "Attribute value '-0.500000' doesn't fit in an uint64."},
        FailureCase{"Two63ToInt64", [] { (void)AttributeValue(9223372036854775808.0).ToInt64(); }, true,
                    "Attribute value '9223372036854775808.000000' doesn't fit in an int64."},
        FailureCase{"Two64ToUInt64", [] { (void)AttributeValue(18446744073709551616.0).ToUInt64(); }, true,
                    "Attribute value '18446744073709551616.000000' doesn't fit in an uint64."},
        FailureCase{"ThreeBillionToInt", [] { (void)AttributeValue(3000000000LL).ToInt(); }, true,
                    "Attribute value '3000000000' doesn't fit in an int."},
        FailureCase{"MinusOneToUnsigned", [] { (void)AttributeValue(-1).ToUnsigned(); }, true,
                    "Attribute value '-1' doesn't fit in an uint64."},
        FailureCase{"HugeToFloat", [] { (void)AttributeValue(1e39).ToFloat(); }, true,
                    "Attribute value '999999999999999939709166371603178586112.000000' doesn't fit in a float."},
        FailureCase{"BoolToString", [] { (void)AttributeValue(true).ToStringRef(); }, false,
                    "Number attribute '1' can't implicitly convert to string. Use ToString()."},
        FailureCase{"ColourToBool", [] { (void)AttributeValue(juce::Colour(0xFF112233)).ToBool(); }, false,
                    "Colour attribute 'FF112233' can't convert to bool"},
        FailureCase{"StringToInt", [] { (void)AttributeValue("x").ToInt(); }, false,
                    "std::string attribute 'x' can't implicitly convert to int. Use ToInt()"},
        FailureCase{"ReferenceToInt", [] { (void)AttributeValue::Reference(kReferenced).ToInt(); }, false,
                    "std::string attribute 'abc' implicitly convert to int. Use ToInt()"},
        FailureCase{"NumberToColour", [] { (void)AttributeValue(2).ToColour(); }, false,
                    "Number attribute '2' can't convert to juce::Colour."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttributeValueEquality, KindsFirstThenPayload)
{
    const std::string text = "same";
    EXPECT_EQ(AttributeValue::Reference(text), AttributeValue(std::string("same")));
    EXPECT_NE(AttributeValue("1"), AttributeValue(1));
    EXPECT_NE(AttributeValue(1), AttributeValue(1u)) << "signed and unsigned are different kinds";
    EXPECT_EQ(AttributeValue(2.5f), AttributeValue(2.5));
    EXPECT_EQ(AttributeValue(juce::Colours::red), AttributeValue(juce::Colour(0xFFFF0000)));
    EXPECT_EQ(AttributeValue(), AttributeValue(false));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
