#include "basictools/xml/RequireAttribute.h"

#include "basictools/CException.h"
#include "basictools/xml/XmlDocument.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace Quorvel;

using test::ThrownMessage;

TEST(RequireAttribute, MessageHasTheContextOnlyWhenGiven)
{
    EXPECT_EQ(ThrownMessage([] { RequireAttribute(nullptr, "f", 1, "instance"); }),
              "Attribute (instance) required not defined");
    EXPECT_EQ(ThrownMessage([] { RequireAttribute(nullptr, "f", 1, "instance", "Pedal"); }),
              "Pedal: Attribute (instance) required not defined");
}

struct BoundedCase
{
    const char* name;
    const char* value; // null: no attribute
    std::uint32_t maximum;
    const char* context;
    std::int64_t expected; // -1: throws
    const char* message;
};

class RequireBoundedAttributeTest : public testing::TestWithParam<BoundedCase>
{
};

TEST_P(RequireBoundedAttributeTest, ReadsOrRefuses)
{
    const BoundedCase& c = GetParam();
    std::string xml = "<node";
    if (c.value != nullptr)
        xml += std::string(" nb-slots=\"") + c.value + "\"";
    xml += "/>";
    const auto document = XmlDocument::FromString(xml, false);
    DoubleConstants constants;
    constants["FOUR"] = 4.0;
    const auto read = [&] {
        return RequireBoundedAttribute("nb-slots", document->Root(), nullptr, constants, c.maximum, c.context);
    };
    if (c.expected >= 0)
        EXPECT_EQ(read(), static_cast<std::uint32_t>(c.expected));
    else
        EXPECT_EQ(ThrownMessage([&] { read(); }), c.message);
}

const BoundedCase kBoundedCases[] = {
    {"Integer", "4", 0xFFFFFFFFu, "", 4, ""},
    {"TruncatedTowardZero", "2.9", 0xFFFFFFFFu, "", 2, ""},
    {"Expression", "FOUR * 2 + 1", 0xFFFFFFFFu, "", 9, ""},
    {"AtTheMaximum", "16", 16, "", 16, ""},
    {"LargestCount", "4294967294", 0xFFFFFFFFu, "", 4294967294, ""},
    {"Missing", nullptr, 0xFFFFFFFFu, "", -1, "Attribute (nb-slots) required not defined"},
    {"MissingWithContext", nullptr, 0xFFFFFFFFu, "Rack", -1, "Rack: Attribute (nb-slots) required not defined"},
    {"AboveTheMaximum", "17", 16, "", -1, ": attribute nb-slots too big: 17 (max 16)"},
    {"AboveTheMaximumWithContext", "17", 16, "Rack", -1, "Rack: attribute nb-slots too big: 17 (max 16)"},
    // The "no id" value would make an inclusive id loop endless.
    {"NoIdValue", "4294967295", 0xFFFFFFFFu, "", -1, ": attribute nb-slots too big: 4294967295 (max 4294967294)"},
    {"BeyondThirtyTwoBits", "1000000000000", 0xFFFFFFFFu, "", -1, ": attribute nb-slots too big: 1000000000000 (max 4294967294)"},
    // Negative counts are refused rather than wrapped to four billion.
    {"Negative", "-1", 0xFFFFFFFFu, "", -1, ": attribute nb-slots out of range: -1"},
    {"NotFinite", "1/0", 0xFFFFFFFFu, "", -1, ": attribute nb-slots is not a number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RequireBoundedAttributeTest, testing::ValuesIn(kBoundedCases),
                         [](const testing::TestParamInfo<BoundedCase>& info) { return std::string(info.param.name); });

TEST(RequireBoundedAttribute, FallsBackToTheStyleNode)
{
    const auto document = XmlDocument::FromString("<root><node/><style nb-slots=\"3\"/></root>", false);
    const DoubleConstants constants;
    EXPECT_EQ(RequireBoundedAttribute("nb-slots", document->Root()->first_node("node"),
                                      document->Root()->first_node("style"), constants),
              3u);
}

TEST(RequireBoundedAttribute, MalformedExpressionKeepsTheEvaluatorsError)
{
    const auto document = XmlDocument::FromString("<node nb-slots=\"(2\"/>", false);
    const DoubleConstants constants;
    EXPECT_THROW(RequireBoundedAttribute("nb-slots", document->Root(), nullptr, constants), CException);
}

} // namespace
