#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

struct ParamsFixture : ::testing::Test
{
    ParamsFixture()
    {
        for (std::uint32_t id = 1; id <= 9; ++id)
            context.mBuilder.mParameters[id] = FakeParameter{"P" + std::to_string(id)};
        context.mStringConstants["PARAM_IDX"] = "0";
    }

    ParamAttributesWithExpectedNames Resolve(const std::string& xml)
    {
        documents.push_back(Parse(xml));
        return ResolveParamAttribute(documents.back()->Root(), "knob", context);
    }

    void DeclareStyles(const std::string& xml)
    {
        documents.push_back(Parse(xml));
        context.mStyles.BuildPredefinedStylesNode(context, documents.back()->Root());
    }

    TestContext context;
    std::vector<std::unique_ptr<Quorvel::XmlDocument>> documents;
};

TEST_F(ParamsFixture, NothingDeclaredKeepsTheDefaults)
{
    const auto result = Resolve("<knob/>");
    EXPECT_EQ(result.id, kNoParameter);
    EXPECT_TRUE(result.name.empty());
    EXPECT_TRUE(result.ids.empty());
    EXPECT_TRUE(result.tooltip);
    EXPECT_EQ(result.tooltipPopup, 2);
    EXPECT_TRUE(result.tooltipDescription);
    EXPECT_EQ(result.generator, &context.mBuilder);
}

TEST_F(ParamsFixture, StyleTitlesAreRedefinedInPlace)
{
    DeclareStyles("<predefined-styles><predefined-style title=\"S\"><multiple_params title=\"A\" param=\"P1\"/>"
                  "<multiple_params title=\"B\" param=\"P2\"/></predefined-style></predefined-styles>");
    const auto result = Resolve("<knob predefined-style=\"S\"><multiple_params title=\"B\" param=\"P3\"/></knob>");
    EXPECT_EQ(result.ids, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(result.expectedNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(result.id, 1u);
    EXPECT_TRUE(result.name.empty());
}

TEST_F(ParamsFixture, NestedParamsGroupsInDocumentOrder)
{
    const auto result = Resolve("<knob><multiple_params param=\"P1\"/><params><multiple_params param=\"P2\"/>"
                                "<params><multiple_params param=\"P3\"/></params></params>"
                                "<for src=\"i\" in=\"4,5\"><multiple_params param=\"P${i}\"/></for></knob>");
    EXPECT_EQ(result.ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(result.expectedNames.empty());
}

TEST_F(ParamsFixture, TitledThenUntitledIsAccepted)
{
    const auto result = Resolve("<knob><multiple_params title=\"A\" param=\"P1\"/><multiple_params title=\"B\" param=\"P2\"/>"
                                "<multiple_params param=\"P3\"/></knob>");
    EXPECT_EQ(result.ids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(result.expectedNames, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ParamsFixture, MultiParamRanges)
{
    context.mBuilder.mParameters[21] = FakeParameter{"Osc1Level"};
    context.mBuilder.mParameters[22] = FakeParameter{"Osc2Level"};
    context.mBuilder.mParameters[23] = FakeParameter{"Osc3Level"};
    const auto three = Resolve("<knob multi-param=\"Osc${PARAM_IDX}Level\" param-idx-min=\"1\" param-idx-max=\"3\" param=\"P9\"/>");
    EXPECT_EQ(three.ids, (std::vector<std::uint32_t>{21, 22, 23}));
    EXPECT_EQ(three.expectedNames, (std::vector<std::string>{"Osc1Level", "Osc2Level", "Osc3Level"}));
    EXPECT_EQ(three.id, 9u);
    EXPECT_EQ(context.mStringConstants.at("PARAM_IDX"), "3");

    EXPECT_TRUE(Resolve("<knob multi-param=\"Osc${PARAM_IDX}Level\" param-idx-min=\"3\" param-idx-max=\"1\"/>").ids.empty());
    EXPECT_EQ(context.mDoubleConstants.at("PARAM_MIN"), 3.0);
    EXPECT_EQ(context.mDoubleConstants.at("PARAM_MAX"), 1.0);
    EXPECT_EQ(Resolve("<knob multi-param=\"Osc${PARAM_IDX}Level\" param-idx-min=\"2\" param-idx-max=\"2\"/>").ids,
              (std::vector<std::uint32_t>{22}));
}

TEST_F(ParamsFixture, HugeRangeIsRefusedBeforeIterating)
{
    context.mParameterCount = 100;
    EXPECT_EQ(ThrownMessage([&] { Resolve("<knob multi-param=\"P${PARAM_IDX}\" param-idx-min=\"0\" param-idx-max=\"4000000000\"/>"); }),
              "knob: attribute param-idx-max too big: 4000000000 (max 100)");
}

TEST_F(ParamsFixture, StrictAndLenientNames)
{
    EXPECT_EQ(Resolve("<knob param=\"12abc\"/>").id, 12u);
    EXPECT_EQ(Resolve("<knob param=\"abc\"/>").id, kNoParameter);
    EXPECT_EQ(Resolve("<knob param=\"P4\"/>").name, "P4");
    context.mStrictParameterNames = true;
    EXPECT_EQ(ThrownMessage([&] { Resolve("<knob param=\"12abc\"/>"); }), "Param id not found 12abc");
    EXPECT_EQ(Resolve("<knob param=\"P4\"/>").id, 4u);
}

TEST_F(ParamsFixture, InternalFlagReachesTheResolver)
{
    bool seenInternal = false;
    context.mResolveParameterId = [&](const std::string&, const std::string&, bool& internal) {
        seenInternal = internal;
        internal = false;
        return 7u;
    };
    const auto result = Resolve("<knob param=\"x\" internal=\"1\"/>");
    EXPECT_TRUE(seenInternal);
    EXPECT_FALSE(result.internal);
    EXPECT_EQ(result.id, 7u);
}

TEST_F(ParamsFixture, TooltipSettings)
{
    DeclareStyles("<predefined-styles><predefined-style title=\"T\" param-tooltip=\"0\" param-tooltip-popup=\"true\"/>"
                  "</predefined-styles>");
    context.mDoubleConstants["YES"] = 1.0;
    EXPECT_FALSE(Resolve("<knob param-tooltip=\"true\"/>").tooltip);
    EXPECT_TRUE(Resolve("<knob param-tooltip=\"1\"/>").tooltip);
    const auto styled = Resolve("<knob predefined-style=\"T\" param-tooltip-desc=\"0\"/>");
    EXPECT_FALSE(styled.tooltip);
    EXPECT_EQ(styled.tooltipPopup, 1);
    EXPECT_FALSE(styled.tooltipDescription);
    EXPECT_TRUE(Resolve("<knob param-tooltip-desc=\"YES\"/>").tooltipDescription);
}

struct ParamErrorCase
{
    const char* label;
    const char* xml;
    const char* message;
};

class ParamErrors : public ::testing::TestWithParam<ParamErrorCase>
{
};

TEST_P(ParamErrors, Message)
{
    TestContext context;
    context.mBuilder.mParameters[1] = FakeParameter{"P1"};
    context.mBuilder.mParameters[2] = FakeParameter{"P2"};
    auto document = Parse(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { ResolveParamAttribute(document->Root(), "knob", context); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Params, ParamErrors,
    ::testing::Values(
        ParamErrorCase{"UntitledThenTitled", "<k><multiple_params param=\"P1\"/><multiple_params title=\"A\" param=\"P2\"/></k>",
                       "Component knob : You cannot add multiple_params with a title after multiple_params without title."},
        ParamErrorCase{"SameTitleTwice",
                       "<k><multiple_params title=\"C\" param=\"P1\"/><multiple_params title=\"C\" param=\"P2\"/></k>",
                       "Component knob : There are multiple_params nodes sharing the same title, this seems to be a typo."},
        ParamErrorCase{"MissingParam", "<k><multiple_params title=\"C\"/></k>", "Attribute (param) required not defined"},
        ParamErrorCase{"MultiParamWithoutMin", "<k multi-param=\"x\" param-idx-max=\"2\"/>",
                       "Attribute (param-idx-min) required not defined"},
        ParamErrorCase{"MultiParamWithoutIndexConstant", "<k multi-param=\"x\" param-idx-min=\"1\" param-idx-max=\"2\"/>",
                       "PARAM_IDX need to be defined as string when using multi-param"},
        ParamErrorCase{"UnknownStyle", "<k predefined-style=\"Nope\"/>", "Style Nope not existing"}),
    [](const ::testing::TestParamInfo<ParamErrorCase>& info) { return std::string(info.param.label); });

TEST(GetParamAttribute, MissingAttributeNamesTheNode)
{
    TestContext context;
    auto document = Parse("<k/>");
    EXPECT_EQ(ThrownMessage([&] { GetParamAttribute(document->Root(), "knob", "param", context); }),
              "No parameter attribute for node knob");
}

} // namespace
