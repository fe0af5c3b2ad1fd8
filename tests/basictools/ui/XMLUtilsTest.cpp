#include "basictools/ui/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/xml/XmlDocument.h"
#include "basictools/ui/TestShared.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>


namespace {

using namespace Quorvel;
namespace X = Quorvel::XMLUtils;

using Quorvel::test::TestShared;

std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        const std::string what = e.what();
        const std::size_t place = what.rfind('(');
        return place == std::string::npos ? what : what.substr(0, place);
    }
    return "(no exception)";
}

TEST(StringConstants, PlainNamesMayNotContainEachOther)
{
    TestShared shared;
    X::AddStringConstant(shared, "WIDTH", "10", false);
    EXPECT_EQ(Message([&] { X::AddStringConstant(shared, "WID", "1", false); }),
              "Conflict in constant names (one is a substring of the other): WID vs WIDTH ");
    EXPECT_EQ(Message([&] { X::AddStringConstant(shared, "WIDTH_2", "1", false); }),
              "Conflict in constant names (one is a substring of the other): WIDTH_2 vs WIDTH ");
    EXPECT_EQ(Message([&] { X::AddStringConstant(shared, "WIDTH", "11", false); }), "String constant WIDTH already exists !");
    X::AddStringConstant(shared, "WIDTH", "11", true);
    EXPECT_EQ(shared.mStringConstants.at("WIDTH"), "10") << "an existing constant keeps its value";

    TestShared references;
    references.mReferenceSyntax = true;
    X::AddStringConstant(references, "WIDTH", "10", false);
    X::AddStringConstant(references, "WID", "1", false);
    EXPECT_EQ(references.mStringConstants.size(), 2u);
}

TEST(OtherConstants, ExistingNamesKeepTheirValue)
{
    TestShared shared;
    X::AddDoubleConstant(shared, "GAP", false, 2.5);
    X::AddDoubleConstant(shared, "GAP", true, 9.0);
    EXPECT_EQ(shared.mDoubleConstants.at("GAP"), 2.5);
    EXPECT_EQ(Message([&] { X::AddDoubleConstant(shared, "GAP", false, 1.0); }), "Double constant GAPalready exists !");

    EXPECT_TRUE(X::AddColorConstant(shared, "RED", 0xFFFF0000u, false).second);
    const auto again = X::AddColorConstant(shared, "RED", 0xFF00FF00u, true);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, 0xFFFF0000u);
    EXPECT_EQ(Message([&] { X::AddColorConstant(shared, "RED", 0u, false); }), "Color constant RED already exists !");
}

TEST(StringConstants, SetResolvesAndRequiresDeclaredNames)
{
    StringConstants constants{{"A", "1"}, {"B", "2"}, {"LABEL", ""}};
    X::SetStringConstants({{"A", "5"}, {"LABEL", "${A}-${B}"}}, constants, true);
    EXPECT_EQ(constants.at("LABEL"), "5-2") << "a later pair sees earlier assignments";
    EXPECT_EQ(Message([&] { X::SetStringConstants({{"A", "7"}, {"Z", "1"}}, constants, true); }),
              "Constant Z has not been defined in string constants");
    EXPECT_EQ(constants.at("A"), "7") << "pairs before the failing one stay assigned";
}

struct SubstituteCase
{
    bool referenceSyntax;
    const char* text;
    const char* expected; // null: throws
};

class SubstituteConstants : public ::testing::TestWithParam<SubstituteCase>
{
};

TEST_P(SubstituteConstants, ResolvesByTheSyntaxInUse)
{
    TestShared shared;
    shared.mReferenceSyntax = GetParam().referenceSyntax;
    shared.mStringConstants = {{"COLOR", "red"}, {"SIZE", "12"}, {"KEY", "SIZE"}, {"ROW1", "first"}, {"IDX", "1"}};
    if (GetParam().expected == nullptr)
        EXPECT_THROW(shared.SubstituteConstants(GetParam().text), CException);
    else
        EXPECT_EQ(shared.SubstituteConstants(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubstituteConstants,
    ::testing::Values(SubstituteCase{true, "${COLOR}_${SIZE}px", "red_12px"}, SubstituteCase{true, "${ROW${IDX}}", "first"},
                      SubstituteCase{true, "COLOR", "COLOR"}, SubstituteCase{true, "${MISSING}", nullptr},
                      SubstituteCase{true, "${COLOR", nullptr}, SubstituteCase{false, "COLOR", "red"},
                      SubstituteCase{false, "COLOR_SIZE", "red_12"}, SubstituteCase{false, "KEY", "SIZE"},
                      SubstituteCase{false, "${COLOR}", "${red}"}, SubstituteCase{false, "none", "none"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.referenceSyntax ? "references" : "names", p.text, info.index); });

TEST(StringConstants, EvaluateWithConstantsResolvesTextFirst)
{
    TestShared shared;
    shared.mStringConstants = {{"N", "3"}, {"LIST", "a,b,c"}};
    shared.mDoubleConstants = {{"W", 10.0}};
    shared.mReferenceSyntax = true;
    EXPECT_EQ(X::EvaluateWithConstants(shared, "${N} * W + count(${LIST})"), 33.0);
    EXPECT_EQ(X::EvaluateWithConstants(shared, "${W} + 1"), 11.0) << "an unknown text reference is left to the evaluator";
    shared.mReferenceSyntax = false;
    EXPECT_EQ(X::EvaluateWithConstants(shared, "N * 2"), 6.0);
}

class Attributes : public ::testing::Test
{
protected:
    Attributes()
        : mDocument(XmlDocument::FromString(
              "<r>"
              "<node a=\"1\" both=\"node\" hover-color=\"blue\" text=\"${T}\" ten=\"W\" big=\"11\" frac=\"10.9\" neg=\"-1\""
              " nan=\"0/0\" huge=\"1e\" inf=\"1/0\" bool=\"${FLAG}\" expr=\"2*3\"/>"
              "<style both=\"style\" only=\"style\" disable-x=\"1\"/>"
              "<bare/>"
              "</r>",
              false))
        , mNode(mDocument->Root()->first_node("node"))
        , mStyle(mDocument->Root()->first_node("style"))
        , mBare(mDocument->Root()->first_node("bare"))
    {
        mShared.mStringConstants = {{"T", "title"}};
        mShared.mReferenceSyntax = true;
        mConstants = {{"W", 10.0}, {"FLAG", 1.0}};
    }

    std::unique_ptr<XmlDocument> mDocument;
    X::XmlNode* mNode;
    X::XmlNode* mStyle;
    X::XmlNode* mBare;
    TestShared mShared;
    DoubleConstants mConstants;
};

TEST_F(Attributes, NodeFirstThenFallback)
{
    EXPECT_EQ(X::GetPlainStringAttribute("both", mNode, mStyle), "node");
    EXPECT_EQ(X::GetPlainStringAttribute("only", mNode, mStyle), "style");
    EXPECT_EQ(X::GetPlainStringAttribute("only", mNode, nullptr, "default"), "default");
    EXPECT_STREQ(X::FindAttribute("", mBare, mStyle)->name(), "both") << "empty name on a bare node: fallback's first";
    EXPECT_STREQ(X::FindAttribute("", mNode, mStyle)->name(), "a");
    EXPECT_EQ(Message([] { X::FindAttribute("x", nullptr, nullptr); }), "Node null when accessing to attribute x");
    EXPECT_EQ(X::GetStringAttribute(mShared, "text", mNode, nullptr), "title");
    EXPECT_EQ(X::GetStringAttribute(mShared, "absent", mNode, nullptr, "${T}"), "${T}") << "defaults are not resolved";
}

TEST_F(Attributes, PrefixedVariants)
{
    EXPECT_EQ(X::GetPrefixedStringAttribute(mShared, "color", "hover-", mNode, mStyle), "blue");
    EXPECT_STREQ(X::FindPrefixedAttribute("x", "disable-", mNode, mStyle)->value(), "1");
    EXPECT_EQ(X::FindPrefixedAttribute("x", "hover-", mNode, mStyle), nullptr);
    EXPECT_TRUE(X::HasAttributeWithPrefix("hover-", mNode, mStyle));
    EXPECT_TRUE(X::HasAttributeWithPrefix("disable-", mNode, mStyle));
    EXPECT_FALSE(X::HasAttributeWithPrefix("pressed-", mNode, mStyle));
    EXPECT_FALSE(X::HasAttributeWithPrefix("", mBare, nullptr));
    EXPECT_FALSE(X::HasAttributeWithPrefix("x", nullptr, nullptr));
    EXPECT_EQ(Message([] { X::FindPrefixedAttribute("x", "hover-", nullptr, nullptr); }),
              "Node null when accessing to attribute hover-x");
}

struct IntCase
{
    const char* name;
    int max;
    int expected;
    const char* error; // null: returns expected
};

class IntAttribute : public Attributes, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(IntAttribute, EvaluatesTruncatesAndChecks)
{
    const IntCase& c = GetParam();
    if (c.error == nullptr)
        EXPECT_EQ(X::GetIntAttribute(c.name, mNode, mStyle, 99, mConstants, c.max), c.expected);
    else
        EXPECT_EQ(Message([&] { X::GetIntAttribute(c.name, mNode, mStyle, 99, mConstants, c.max); }), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntAttribute,
    ::testing::Values(IntCase{"ten", 10, 10, nullptr}, IntCase{"frac", 10, 10, nullptr}, IntCase{"absent", 10, 99, nullptr},
                      IntCase{"neg", 10, -1, nullptr}, IntCase{"expr", 10, 6, nullptr},
                      IntCase{"big", 10, 0, "attribute big too big: 11 (max 10)"},
                      IntCase{"nan", 10, 0, "attribute nan is not a number"},
                      IntCase{"inf", 10, 0, "attribute inf too big: inf (max 10)"},
                      IntCase{"huge", 10, 0, "Unknown operator 'e', did you mean 'eq' ? in expression:\n1e\n  ^\n"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name); });

TEST_F(Attributes, UnsignedAndFloatTargets)
{
    EXPECT_EQ(X::GetUIntAttribute("ten", mNode, nullptr, 0, mConstants, 10), 10u);
    EXPECT_EQ(Message([&] { X::GetUIntAttribute("neg", mNode, nullptr, 0, mConstants); }),
              "attribute neg out of range: -1.000000");
    EXPECT_EQ(Message([&] { X::GetUIntAttribute("nan", mNode, nullptr, 0, mConstants); }), "attribute nan is not a number");
    EXPECT_EQ(Message([&] { X::GetULongAttribute("big", mNode, nullptr, 0, mConstants, 10); }),
              "attribute big too big: 11 (max 10)");
    EXPECT_EQ(X::GetFloatAttribute("frac", mNode, nullptr, 0.f, mConstants, 12.f), 10.9f);
    EXPECT_EQ(Message([&] { X::GetFloatAttribute("big", mNode, nullptr, 0.f, mConstants, 10.f); }),
              "attribute big too big: 11.000000 (max 10.000000)");
    EXPECT_EQ(X::GetDoubleAttribute("absent", mNode, nullptr, mConstants, 1e9, 10.0), 1e9) << "defaults skip the maximum";
    EXPECT_EQ(X::GetDoubleAttribute("ten", mNode, nullptr, mConstants, 0.0, 10.0), 10.0) << "equal to max is accepted";
    EXPECT_EQ(Message([&] { X::GetDoubleAttribute("big", mNode, nullptr, mConstants, 0.0, 10.0); }),
              "attribute big too big: 11.000000 (max 10.000000)");
}

TEST_F(Attributes, RequiredGetters)
{
    EXPECT_EQ(X::GetRequiredIntAttribute("ten", mNode, nullptr, mConstants), 10);
    EXPECT_EQ(Message([&] { X::GetRequiredIntAttribute("x", mNode, nullptr, mConstants, 10, "knob"); }),
              "knob: Attribute (x) required not defined");
    EXPECT_EQ(Message([&] { X::GetRequiredNumericAttribute("x", mNode, nullptr, mConstants); }),
              "Attribute (x) required not defined");
    EXPECT_EQ(Message([&] { X::GetRequiredFloatAttribute("big", mNode, nullptr, mConstants, 10.f, "knob"); }),
              "knob: attribute big too big: 11.000000 (max 10.000000)");
    EXPECT_EQ(Message([&] { X::GetRequiredNumericAttribute("big", mNode, nullptr, mConstants, 10.0); }),
              ": attribute big too big: 11.000000 (max 10.000000)");
}

TEST_F(Attributes, BooleansAndUntypedNumbers)
{
    EXPECT_TRUE(X::GetBoolAttributeOrDefault("bool", mNode, nullptr, false, mConstants));
    EXPECT_FALSE(X::GetBoolAttributeOrDefault("absent", mNode, nullptr, false, mConstants));
    EXPECT_EQ(X::TryGetNumericAttribute("expr", mNode, nullptr), std::make_pair(true, 6.0));
    EXPECT_EQ(X::TryGetNumericAttribute("absent", mNode, nullptr), std::make_pair(false, 0.0));
    EXPECT_THROW(X::TryGetNumericAttribute("ten", mNode, nullptr), CException) << "no constants for untyped numbers";
}

struct ConnectorCase
{
    const char* xml;
    bool found;
    const char* error; // null: no error
};

class Connectors : public ::testing::TestWithParam<ConnectorCase>
{
};

TEST_P(Connectors, ResolveBothEnds)
{
    const auto document = XmlDocument::FromString(GetParam().xml, false);
    TestShared shared;
    shared.mStringConstants = {{"NAME", "knob"}};
    shared.mReferenceSyntax = true;
    std::string first, second;
    const bool isSignal = std::string(GetParam().xml).find("signal") != std::string::npos
                          || std::string(GetParam().xml).find("src") != std::string::npos;
    const std::function<bool()> call = [&] {
        return isSignal ? X::GetSignalConnector(shared, document->Root(), first, second) != nullptr
                        : X::GetSlotConnector(shared, document->Root(), first, second) != nullptr;
    };
    if (GetParam().error != nullptr) {
        EXPECT_EQ(Message([&] { call(); }), GetParam().error);
        return;
    }
    EXPECT_EQ(call(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, Connectors,
    ::testing::Values(ConnectorCase{"<connect signal=\"changed\" src=\"${NAME}\"/>", true, nullptr},
                      ConnectorCase{"<connect/>", false, nullptr},
                      ConnectorCase{"<connect slot=\"set\" dest=\"knob\"/>", true, nullptr},
                      ConnectorCase{"<connect src=\"knob\"/>", false, "connect: can't have attribute src without attribute signal."},
                      ConnectorCase{"<connect signal=\"changed\"/>", false, "connect: can't have attribute signal without attribute src."},
                      ConnectorCase{"<connect signal=\"changed\" src=\"fader\"/>", false,
                                    "connect: Connector src (fader) not found on component or listener"},
                      ConnectorCase{"<connect slot=\"set\"/>", false, "connect: can't have attribute slot without attribute dest."},
                      ConnectorCase{"<connect slot=\"set\" dest=\"fader\"/>", false,
                                    "connect: Connector dest (fader) not found on component or listener"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.xml, info.index); });

TEST(NamedWalks, ChildrenAndAttributesByName)
{
    const auto document = XmlDocument::FromString("<r a=\"1\" b=\"2\" a=\"3\">text<item n=\"1\"/><other/><item n=\"2\"/></r>", false);
    std::string seen;
    for (auto* item : X::ChildrenNamed(document->Root(), "item"))
        seen += item->first_attribute("n")->value();
    EXPECT_EQ(seen, "12");
    seen.clear();
    for (auto* child : X::ChildrenNamed(document->Root(), ""))
        seen += std::string(child->name()) + ",";
    EXPECT_EQ(seen, "item,other,item,") << "elements only, the text node is not a child element";
    seen.clear();
    for (auto* attribute : X::AttributesNamed(document->Root(), "a"))
        seen += attribute->value();
    EXPECT_EQ(seen, "13");
    EXPECT_EQ(X::ChildrenNamed(document->Root(), "none").First(), nullptr);
    EXPECT_EQ(X::AttributesNamed(nullptr, "a").First(), nullptr);
}

} // namespace
