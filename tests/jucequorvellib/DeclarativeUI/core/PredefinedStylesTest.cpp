#include "jucequorvellib/src/DeclarativeUI/core/PredefinedStyles.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include "basictools/ui/XMLUtils.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;
namespace U = Quorvel::JuceQuorvelLib::DeclarativeUI::UIBuilderUtils;

// "name=value ..." of an element's attributes, then its children's tags.
std::string Describe(const U::XmlNode* node)
{
    std::string text;
    for (const auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        text += std::string(text.empty() ? "" : " ") + attribute->name() + "=" + attribute->value();
    for (const auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
        text += std::string(" <") + child->name() + ">";
    return text;
}

struct StylesFixture : ::testing::Test
{
    void Declare(const std::string& xml)
    {
        documents.push_back(Parse(xml));
        context.mStyles.BuildPredefinedStylesNode(context, documents.back()->Root());
    }

    TestContext context;
    std::vector<std::unique_ptr<Quorvel::XmlDocument>> documents;
};

TEST_F(StylesFixture, InheritanceMergesWithoutTouchingTheDescription)
{
    Declare("<predefined-styles><predefined-style title=\"Base\" a=\"1\" b=\"2\"><x/></predefined-style>"
            "<predefined-style title=\"Big:Base\" b=\"3\" c=\"4\"><y/></predefined-style></predefined-styles>");
    EXPECT_EQ(Describe(context.mStyles.Find("Big")), "c=4 b=3 a=1 <x> <y>");
    EXPECT_EQ(Describe(context.mStyles.Find("Base")), "title=Base a=1 b=2 <x>");
    // The declaring element keeps its attributes.
    const auto* declaring = documents.back()->Root()->last_node();
    EXPECT_EQ(Describe(declaring), "title=Big:Base b=3 c=4 <y>");
}

TEST_F(StylesFixture, InheritingFromAMergedStyleWorks)
{
    Declare("<predefined-styles><predefined-style title=\"A\" a=\"1\"/><predefined-style title=\"B:A\" b=\"2\"/>"
            "<predefined-style title=\"C:B\" c=\"3\"/></predefined-styles>");
    EXPECT_EQ(Describe(context.mStyles.Find("C")), "c=3 b=2 a=1");
}

TEST_F(StylesFixture, ForAndIfDeclareStyles)
{
    context.mDoubleConstants["ON"] = 1.0;
    Declare("<predefined-styles><for src=\"i\" in=\"1,2,3\"><predefined-style title=\"S${i}\" w=\"${i}0\"/>"
            "<for src=\"j\" in=\"a\"><predefined-style title=\"T${i}${j}\"/></for></for>"
            "<if constant=\"ON\"><predefined-style title=\"On\"/></if>"
            "<if constant=\"0\"><predefined-style title=\"Off\"/></if>"
            "<if constant=\"2\" positive_or_negative=\"\"><predefined-style title=\"Two\"/></if></predefined-styles>");
    EXPECT_EQ(Describe(context.mStyles.Find("S2")), "title=S2 w=20");
    EXPECT_NE(context.mStyles.Find("T3a"), nullptr);
    EXPECT_NE(context.mStyles.Find("On"), nullptr);
    EXPECT_EQ(context.mStyles.Find("Off"), nullptr);
    EXPECT_NE(context.mStyles.Find("Two"), nullptr);
    EXPECT_EQ(context.mStringConstants.count("i"), 0u);
}

TEST_F(StylesFixture, ArrayDeclaresStyles)
{
    context.mStringConstants["k"] = "";
    Declare("<predefined-styles><array><replace src=\"k\" from=\"1\" to=\"2\"/>"
            "<predefined-styles><predefined-style title=\"R${k}\"/></predefined-styles></array></predefined-styles>");
    EXPECT_NE(context.mStyles.Find("R1"), nullptr);
    EXPECT_NE(context.mStyles.Find("R2"), nullptr);
}

struct StyleErrorCase
{
    const char* label;
    const char* xml;
    const char* message;
};

class StyleErrors : public ::testing::TestWithParam<StyleErrorCase>
{
};

TEST_P(StyleErrors, Message)
{
    TestContext context;
    auto document = Parse(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { context.mStyles.BuildPredefinedStylesNode(context, document->Root()); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StyleErrors,
    ::testing::Values(
        StyleErrorCase{"BaseDeclaredLate",
                       "<s><predefined-style title=\"Big:Base\"/><predefined-style title=\"Base\"/></s>",
                       "Style    Base not found in predefined styles so Big can't inherits from"},
        StyleErrorCase{"DeclaredTwice", "<s><predefined-style title=\"A\"/><predefined-style title=\"A\"/></s>",
                       "Style    A already found    in predefined styles"},
        StyleErrorCase{"IfTwo", "<s><if constant=\"2\"><predefined-style title=\"A\"/></if></s>",
                       "<if>: constant must evaluate to 0 or 1."},
        StyleErrorCase{"IfMinusOnePositive", "<s><if constant=\"-1\" positive_or_negative=\"\"/></s>",
                       "<if>: constant must evaluate to 0 or 1."},
        StyleErrorCase{"OtherChild", "<s><predefined-style title=\"A\"/><button/></s>",
                       "predefined-styles    - Node not existing    button"},
        StyleErrorCase{"NoTitle", "<s><predefined-style/></s>", "Attribute (title) required not defined"}),
    [](const ::testing::TestParamInfo<StyleErrorCase>& info) { return std::string(info.param.label); });

TEST_F(StylesFixture, RemovalAfterAComponentFile)
{
    Declare("<predefined-styles><predefined-style title=\"Keep\"/></predefined-styles>");
    const std::string file = "<predefined-styles><predefined-style title=\"Base\" a=\"1\"/>"
                             "<predefined-style title=\"Big:Base\" b=\"2\"/>"
                             "<for src=\"i\" in=\"1,2\"><predefined-style title=\"L${i}\"/></for></predefined-styles>";
    Declare(file);
    EXPECT_EQ(context.mStyles.GetTable().size(), 5u);
    context.mStyles.CleanPredefinedStylesFromNode(context, documents.back()->Root());
    ASSERT_EQ(context.mStyles.GetTable().size(), 1u);
    EXPECT_NE(context.mStyles.Find("Keep"), nullptr);
}

TEST_F(StylesFixture, ComponentAttributeWinsOverStyle)
{
    Declare("<predefined-styles><predefined-style title=\"S\" colour=\"red\" size=\"4\"/></predefined-styles>");
    auto component = Parse("<w predefined-style=\"S\" colour=\"\"/>");
    U::XmlNode* style = U::GetStyleOf(context, component->Root());
    EXPECT_EQ(std::string(Quorvel::XMLUtils::FindAttribute("colour", component->Root(), style)->value()), "");
    EXPECT_EQ(std::string(Quorvel::XMLUtils::FindAttribute("size", component->Root(), style)->value()), "4");
    auto unknown = Parse("<w predefined-style=\"Nope\"/>");
    EXPECT_EQ(ThrownMessage([&] { U::GetStyleOf(context, unknown->Root()); }), "Style Nope not existing");
}

TEST_F(StylesFixture, ListAttributesDropEmptyPieces)
{
    Declare("<predefined-styles><predefined-style title=\"S\" colours=\"#FF0000;#00FF00\"/></predefined-styles>");
    context.mStringConstants["B"] = "b";
    auto component = Parse("<w predefined-style=\"S\" items=\",a,,${B},\"/>");
    U::XmlNode* style = U::GetStyleOf(context, component->Root());
    EXPECT_EQ(U::GetAttributeList(context, "items", component->Root(), style, ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(U::GetAttributeList(context, "absent", component->Root(), style, ",").empty());
    EXPECT_EQ(U::GetColourListAttribute(context, "colours", component->Root(), style, ";"),
              (std::vector<Quorvel::JuceQuorvelLib::Argb>{0xFFFF0000u, 0xFF00FF00u}));
}

} // namespace
