#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;
namespace U = Quorvel::JuceQuorvelLib::DeclarativeUI::UIBuilderUtils;

// Walks the root's children; every element reaching the handler is recorded as
// "tag:title" with the title resolved at that moment.
struct Walk
{
    explicit Walk(TestContext& context) : context(context) {}

    std::string Run(const std::string& xml, std::string_view filter = {}, int flags = 0)
    {
        document = Parse(xml);
        seen.clear();
        U::PreprocessNode(document->Root(), context, filter, [this](U::XmlNode* node) {
            const auto* title = node->first_attribute("title");
            seen.push_back(std::string(node->name()) + ":" + (title ? context.SubstituteConstants(title->value()) : ""));
        }, flags);
        std::string joined;
        for (const std::string& entry : seen)
            joined += (joined.empty() ? "" : " ") + entry;
        return joined;
    }

    TestContext& context;
    std::unique_ptr<Quorvel::XmlDocument> document;
    std::vector<std::string> seen;
};

struct WalkCase
{
    const char* label;
    const char* xml;
    const char* expected; // the handler's calls, or the exception's message
    int flags = 0;
    const char* filter = "";
};

class Expansion : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(Expansion, HandlerCallsOrMessage)
{
    TestContext context;
    context.mDoubleConstants.emplace("TWO", 2.0);
    Walk walk(context);
    std::string result;
    const std::string message = ThrownMessage([&] { result = walk.Run(GetParam().xml, GetParam().filter, GetParam().flags); });
    EXPECT_EQ(message == "(no exception)" ? result : message, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Walker, Expansion,
    ::testing::Values(
        WalkCase{"ForOverThreeValues", "<c><for src=\"v\" in=\"a,b,c\"><w title=\"k${v}\"/></for></c>", "w:ka w:kb w:kc"},
        WalkCase{"ForTwoChildren", "<c><for src=\"i\" from=\"1\" to=\"2\"><w title=\"x${i}\"/><u title=\"y${i}\"/></for></c>",
                 "w:x1 u:y1 w:x2 u:y2"},
        WalkCase{"IfOneWalks", "<c><if constant=\"TWO-1\"><w title=\"a\"/></if></c>", "w:a"},
        WalkCase{"IfTwoSkips", "<c><if constant=\"TWO\"><w title=\"a\"/></if><w title=\"b\"/></c>", "w:b"},
        WalkCase{"IfTwoPositive", "<c><if constant=\"TWO\" positive_or_negative=\"\"><w title=\"a\"/></if></c>", "w:a"},
        WalkCase{"IfZeroPositive", "<c><if constant=\"0\" positive_or_negative=\"\"><w title=\"a\"/></if></c>", ""},
        WalkCase{"IfMinusThreePositive", "<c><if constant=\"-3\" positive_or_negative=\"\"><w title=\"a\"/></if></c>", ""},
        WalkCase{"IfWithoutConstant", "<c><if><w/></if></c>", "if: Attribute (constant) required not defined"},
        WalkCase{"IfSeesLoopVariable",
                 "<c><for src=\"i\" from=\"0\" to=\"2\"><if constant=\"${i}\"><w title=\"hit${i}\"/></if></for></c>", "w:hit1"},
        WalkCase{"WithSrcAndSrc3", "<c><with src=\"A\" string=\"x\" src3=\"C\" string3=\"z\"><w title=\"${A}\"/></with></c>",
                 "w:x"},
        WalkCase{"WithDoubleHasSixDecimals", "<c><with src=\"N\" double=\"TWO\"><w title=\"${N}\"/></with></c>", "w:2.000000"},
        WalkCase{"WithNeedsAValue", "<c><with src=\"A\" src2=\"B\"><w/></with></c>", "<with>: src needs string or double or color."},
        WalkCase{"WithTwoValues", "<c><with src=\"A\" src2=\"B\" string2=\"1\" color2=\"#FF0000\"><w/></with></c>",
                 "<with>: src needs string or double or color."},
        WalkCase{"WithBothOnSecond", "<c><with src=\"A\" string=\"a\" src2=\"B\" double2=\"1\" color2=\"#FF0000\"><w/></with></c>",
                 "<with>: src2 can't have both double2 and color2."},
        WalkCase{"ReplaceMixedWithFor", "<c><replace src=\"i\" from=\"1\" to=\"2\"/><for src=\"j\" in=\"a\"><w/></for></c>",
                 "Can't mix <for> and <replace> inside the same node"},
        WalkCase{"FlagFourRefusesReplace", "<c><replace src=\"i\" from=\"1\" to=\"2\"/><w/></c>",
                 "<array> and <replace> nodes are not supported in this context. Use <for> instead.", 4},
        WalkCase{"FlagFourRefusesNestedArray",
                 "<c><for src=\"i\" in=\"1\"><if constant=\"1\"><array><replace src=\"k\" from=\"1\" to=\"2\"/><w/></array></if></for></c>",
                 "<array> and <replace> nodes are not supported in this context. Use <for> instead.", 4},
        WalkCase{"ParamFilter",
                 "<c><param title=\"p0\"/><w title=\"x\"/><for src=\"i\" in=\"1,2\"><param title=\"p${i}\"/><w/></for></c>",
                 "param:p0 param:p1 param:p2", 0, "param"},
        WalkCase{"MessageIsConsumed", "<c><message title=\"m\" text=\"hello\"/><w title=\"a\"/></c>", "w:a"},
        WalkCase{"AttributeSkipped", "<c><attribute name=\"x\"/><w title=\"a\"/></c>", "w:a"},
        WalkCase{"UnknownTemplate", "<c><template:nothere/></c>",
                 "template: invalid id: 'nothere' not found in the component template map"}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.label); });

TEST(Expansion, ForRemovesItsVariable)
{
    TestContext context;
    Walk walk(context);
    walk.Run("<c><for src=\"v\" in=\"1,2,3\"><w/></for></c>", {}, 1);
    EXPECT_EQ(walk.seen.size(), 3u);
    EXPECT_EQ(context.mStringConstants.count("v"), 0u);
    EXPECT_EQ(context.mDoubleConstants.count("v"), 0u);
}

TEST(Expansion, WithNamesAreRemovedAfterwards)
{
    TestContext context;
    Walk walk(context);
    walk.Run("<c><with src=\"A\" string=\"x\" src2=\"N\" double2=\"2\" src3=\"C\" color3=\"#FF0000\"><w/></with></c>");
    EXPECT_TRUE(context.mStringConstants.empty());
    EXPECT_TRUE(context.mDoubleConstants.empty());
    EXPECT_TRUE(context.mColorConstants.empty());
}

TEST(Expansion, MessageNeverReachesHandlerWhateverTheLog)
{
    // The log is silent in tests: a message element still never becomes a widget.
    TestContext context;
    context.mStringConstants["A"] = "a";
    Walk walk(context);
    EXPECT_EQ(walk.Run("<c><message title=\"m\" text=\"${A}\"/><message/></c>").size(), 0u);
    EXPECT_TRUE(walk.seen.empty());
    EXPECT_EQ(ThrownMessage([&] { walk.Run("<c><message title=\"m\" text=\"${missing}\"/></c>"); }),
              "In string \"${missing}\", constant not found: missing");
}

// ---- Templates ---------------------------------------------------------------------------------

struct TemplateFixture : ::testing::Test
{
    std::string Expand(const std::string& templates, const std::string& body)
    {
        templatesDocument = Parse(templates);
        ComponentTemplate::BuildTemplatesNode(templatesDocument->Root(), context);
        return walk.Run(body);
    }

    TestContext context;
    Walk walk{context};
    std::unique_ptr<Quorvel::XmlDocument> templatesDocument;
};

TEST_F(TemplateFixture, CallExpandsBodyWithArgumentsAndDefaults)
{
    const std::string templates = "<templates><template id=\"knob\"><attribute type=\"string\" name=\"label\"/>"
                                  "<attribute type=\"double\" name=\"offset\" default=\"10\"/>"
                                  "<w title=\"${label}\"/></template></templates>";
    EXPECT_EQ(Expand(templates, "<c><template:knob label=\"Gain\"/><template:knob label=\"Tone\" offset=\"3\"/></c>"),
              "w:Gain w:Tone");
    EXPECT_EQ(context.mStringConstants.count("label"), 0u);
    EXPECT_EQ(context.mDoubleConstants.count("offset"), 0u);
}

TEST_F(TemplateFixture, FirstOfTwoSameIdWins)
{
    EXPECT_EQ(Expand("<templates><template id=\"t\"><w title=\"first\"/></template>"
                     "<template id=\"t\"><w title=\"second\"/></template></templates>",
                     "<c><template:t/></c>"),
              "w:first");
}

TEST_F(TemplateFixture, InheritingTemplateTakesNewDefaults)
{
    const std::string templates = "<templates><template id=\"knob\"><attribute type=\"string\" name=\"label\" default=\"A\"/>"
                                  "<w title=\"${label}\"/></template><template id=\"big:knob\" label=\"B\" other=\"x\"/></templates>";
    EXPECT_EQ(Expand(templates, "<c><template:big/><template:knob/></c>"), "w:B w:A");
}

TEST_F(TemplateFixture, InheritingFromLaterBaseFails)
{
    EXPECT_EQ(ThrownMessage([&] {
                  Expand("<templates><template id=\"big:knob\"/><template id=\"knob\"/></templates>", "<c/>");
              }),
              "template: trying to inherit from undefined template \"knob\"");
}

TEST_F(TemplateFixture, IndexIsTruncated)
{
    double seenNumber = -1;
    std::string seenText;
    templatesDocument = Parse("<templates><template id=\"t\"><attribute type=\"index\" name=\"n\"/><w/></template></templates>");
    ComponentTemplate::BuildTemplatesNode(templatesDocument->Root(), context);
    auto call = Parse("<c><template:t n=\"2.7\"/></c>");
    U::PreprocessNode(call->Root(), context, {}, [&](U::XmlNode*) {
        seenNumber = context.mDoubleConstants.at("n");
        seenText = context.mStringConstants.at("n");
    }, 0);
    EXPECT_EQ(seenNumber, 2.0);
    EXPECT_EQ(seenText, "2");
}

struct TemplateErrorCase
{
    const char* label;
    const char* templates;
    const char* call;
    const char* message;
};

class TemplateErrors : public ::testing::TestWithParam<TemplateErrorCase>
{
};

TEST_P(TemplateErrors, Message)
{
    TestContext context;
    context.mDoubleConstants.emplace("GLOBAL", 5.0);
    Walk walk(context);
    auto templates = Parse(GetParam().templates);
    EXPECT_EQ(ThrownMessage([&] {
                  ComponentTemplate::BuildTemplatesNode(templates->Root(), context);
                  walk.Run(GetParam().call);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateErrors,
    ::testing::Values(
        TemplateErrorCase{"EmptyValue", "<templates><template id=\"t\"/></templates>", "<c><template:t x=\"\"/></c>",
                          "template:: attribute has no value"},
        TemplateErrorCase{"DoubleWithoutValue",
                          "<templates><template id=\"t\"><attribute type=\"double\" name=\"d\"/></template></templates>",
                          "<c><template:t/></c>", "template:: attribute d must be defined or have a default value"},
        TemplateErrorCase{"HidesGlobalAtTopLevel",
                          "<templates><template id=\"t\"><attribute type=\"double\" name=\"GLOBAL\" default=\"1\"/></template></templates>",
                          "<c><template:t/></c>",
                          "template:: attribute GLOBAL is already defined in the map, probably declared twice in the definition node"},
        TemplateErrorCase{"DuplicateAttributeAtFirstCall",
                          "<templates><template id=\"t\"><attribute type=\"string\" name=\"s\"/>"
                          "<attribute type=\"string\" name=\"s\"/></template></templates>",
                          "<c><template:t s=\"1\"/></c>",
                          "template:: attribute s is already defined in the map, probably declared twice in the definition node"},
        TemplateErrorCase{"UnsupportedType", "<templates><template id=\"t\"><attribute type=\"int\" name=\"s\"/></template></templates>",
                          "<c/>", "<attribute>: type int is not supported. Supported types: 'double', 'string', 'color'"},
        TemplateErrorCase{"PredefinedStyleName",
                          "<templates><template id=\"t\"><attribute type=\"string\" name=\"predefined-style\"/></template></templates>",
                          "<c/>", "Template: attribute name 'predefined-style' is not allowed."},
        TemplateErrorCase{"OtherChild", "<templates><w/></templates>", "<c/>", "templates can only have template children"},
        TemplateErrorCase{"ExtraNodesWhenInheriting",
                          "<templates><template id=\"a\"/><template id=\"b:a\"><w/></template></templates>", "<c/>",
                          "Template: defining extra XML nodes is not supported when inheriting from a base template."},
        TemplateErrorCase{"CallsItself", "<templates><template id=\"loop\"><template:loop/></template></templates>",
                          "<c><template:loop/></c>", "template:loop calls itself: loop -> loop"},
        TemplateErrorCase{"CallsItselfThroughAnother",
                          "<templates><template id=\"a\"><w/><template:b/></template><template id=\"b\"><template:a/></template></templates>",
                          "<c><template:a/></c>", "template:a calls itself: a -> b -> a"}),
    [](const ::testing::TestParamInfo<TemplateErrorCase>& info) { return std::string(info.param.label); });

TEST_F(TemplateFixture, HiddenGlobalComesBackAfterNestedCall)
{
    context.mDoubleConstants.emplace("size", 5.0);
    std::vector<double> seen;
    templatesDocument = Parse("<templates><template id=\"inner\"><attribute type=\"double\" name=\"size\" default=\"7\"/><w/></template>"
                              "<template id=\"outer\"><template:inner/><u/></template></templates>");
    ComponentTemplate::BuildTemplatesNode(templatesDocument->Root(), context);
    auto call = Parse("<c><template:outer/></c>");
    U::PreprocessNode(call->Root(), context, {}, [&](U::XmlNode*) { seen.push_back(context.mDoubleConstants.at("size")); }, 0);
    EXPECT_EQ(seen, (std::vector<double>{7.0, 5.0}));
    EXPECT_EQ(context.mDoubleConstants.at("size"), 5.0);
    EXPECT_FALSE(context.mInTemplate);
    EXPECT_TRUE(context.mTemplateChain.empty());
}

TEST_F(TemplateFixture, StylesGiveArgumentsAndDefaults)
{
    auto styles = Parse("<predefined-styles><predefined-style title=\"CS\" label=\"FromStyle\"/>"
                        "<predefined-style title=\"TS\" label=\"StyleDefault\" size=\"3\"/></predefined-styles>");
    context.mStyles.BuildPredefinedStylesNode(context, styles->Root());
    const std::string templates = "<templates><template id=\"t\"><attribute type=\"string\" name=\"label\" default=\"D\"/>"
                                  "<attribute type=\"double\" name=\"size\" default=\"1\"/><w title=\"${label}\"/></template>"
                                  "<template id=\"s:t\" predefined-style=\"TS\"/><template id=\"own:t\" predefined-style=\"TS\" "
                                  "label=\"OwnDefault\"/></templates>";
    EXPECT_EQ(Expand(templates, "<c><template:t predefined-style=\"CS\"/><template:t predefined-style=\"CS\" label=\"Own\"/>"
                                "<template:s/><template:own/></c>"),
              "w:FromStyle w:Own w:StyleDefault w:OwnDefault");
}

TEST_F(TemplateFixture, FailedBodyLeavesNoArguments)
{
    templatesDocument = Parse("<templates><template id=\"t\"><attribute type=\"string\" name=\"s\" default=\"x\"/>"
                              "<w/></template></templates>");
    ComponentTemplate::BuildTemplatesNode(templatesDocument->Root(), context);
    auto call = Parse("<c><template:t/></c>");
    EXPECT_EQ(ThrownMessage([&] {
                  U::PreprocessNode(call->Root(), context, {}, [](U::XmlNode*) { throw std::runtime_error("creator failed"); }, 0);
              }),
              "creator failed");
    EXPECT_EQ(context.mStringConstants.count("s"), 0u);
    EXPECT_FALSE(context.mInTemplate);
    EXPECT_TRUE(context.mTemplateChain.empty());
}

TEST_F(TemplateFixture, StringAttributeWithoutValueIsEmpty)
{
    EXPECT_EQ(Expand("<templates><template id=\"t\"><attribute type=\"string\" name=\"s\"/><w title=\"[${s}]\"/></template></templates>",
                     "<c><template:t undeclared=\"ignored\"/></c>"),
              "w:[]");
}

TEST_F(TemplateFixture, PlainMacroModeKeysStringsWithBraces)
{
    context.mReferenceSyntax = false;
    EXPECT_EQ(Expand("<templates><template id=\"t\"><attribute type=\"string\" name=\"s\"/><w title=\"x${s}\"/></template></templates>",
                     "<c><template:t s=\"Q\"/></c>"),
              "w:xQ");
}

} // namespace
