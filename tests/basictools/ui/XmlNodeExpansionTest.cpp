#include "basictools/ui/XmlNodeExpansion.h"

#include "basictools/CException.h"
#include "basictools/ui/TestShared.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// "name=value,name=value|..." for the entries of a node's duplicates.
std::string Describe(const std::vector<X::AliasMapEntry>& entries)
{
    std::string text;
    for (const auto& entry : entries) {
        if (&entry != &entries.front())
            text += "|";
        std::string pairs;
        for (const auto& [name, value] : entry.aliases)
            pairs += (pairs.empty() ? "" : ",") + name + "=" + value;
        text += pairs;
    }
    return text;
}

struct ReplaceCase
{
    const char* label;
    const char* xml;
    const char* expected; // Describe() of the entries, or the error text
    bool error = false;
};

class ReplaceExpansion : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplaceExpansion, GivesOneEntryPerDuplicate)
{
    const auto document = XmlDocument::FromString(GetParam().xml, false);
    TestShared shared;
    shared.mDoubleConstants = {{"N", 3.0}};
    if (GetParam().error)
        EXPECT_EQ(Message([&] { X::ReplaceNodeGetListOfAliasMap(document->Root(), shared); }), GetParam().expected);
    else
        EXPECT_EQ(Describe(X::ReplaceNodeGetListOfAliasMap(document->Root(), shared)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceExpansion,
    ::testing::Values(
        ReplaceCase{"NoReplace", "<array><knob/></array>", ""},
        ReplaceCase{"Ascending", "<array><replace src=\"i\" from=\"1\" to=\"3\"/></array>", "i=1|i=2|i=3"},
        ReplaceCase{"Descending", "<array><replace src=\"i\" from=\"3\" to=\"1\"/></array>", "i=3|i=2|i=1"},
        ReplaceCase{"Expressions", "<array><replace src=\"i\" from=\"N - 1\" to=\"N\"/></array>", "i=2|i=3"},
        ReplaceCase{"LowerLetters", "<array><replace src=\"c\" from=\"a\" to=\"C\"/></array>", "c=a|c=b|c=c"},
        ReplaceCase{"UpperLetters", "<array><replace src=\"c\" from=\"A\" to=\"c\"/></array>", "c=A|c=B|c=C"},
        ReplaceCase{"OnlySrc", "<array><replace src=\"i\"/></array>", "i=0"},
        ReplaceCase{"SecondaryFollowsCounter",
                    "<array><replace src=\"i\" from=\"3\" to=\"1\" src2=\"j\" from2=\"10\"/></array>",
                    "i=3,j=8|i=2,j=9|i=1,j=10"},
        ReplaceCase{"SecondaryLetterToZ", "<array><replace src=\"i\" from=\"0\" to=\"2\" src2=\"l\" from2=\"x\"/></array>",
                    "i=0,l=x|i=1,l=y|i=2,l=z"},
        ReplaceCase{"SecondaryLetterPastZ", "<array><replace src=\"i\" from=\"0\" to=\"2\" src2=\"l\" from2=\"y\"/></array>",
                    "Can't use letters in array node because it would go after Z.", true},
        ReplaceCase{"SecondaryLetterBeforeA", "<array><replace src=\"i\" from=\"2\" to=\"0\" src2=\"l\" from2=\"a\"/></array>",
                    "Can't use letters in array node because it would go before A.", true},
        ReplaceCase{"ItemsAccumulate",
                    "<array><replace src=\"i\"><item src=\"x\" dest=\"1\"/><item src=\"y\" dest=\"2\" src2=\"z\" dest2=\"3\"/></replace></array>",
                    "i=0,x=1|i=0,x=1,y=2,z=3"},
        ReplaceCase{"ItemDestSeesAliases",
                    "<array><replace src=\"i\" from=\"1\" to=\"2\"><item src=\"name\" dest=\"knob_i\"/></replace></array>",
                    "i=1,name=knob_1|i=2,name=knob_2"},
        ReplaceCase{"ItemWithoutDest", "<array><replace src=\"i\"><item src=\"x\"/></replace></array>",
                    "Attribute (dest) required not defined", true},
        ReplaceCase{"ItemWithoutDest2", "<array><replace src=\"i\"><item src=\"x\" dest=\"1\" src2=\"y\"/></replace></array>",
                    "Attribute (dest2) required not defined", true},
        ReplaceCase{"Groups",
                    "<array><group><replace src=\"i\" from=\"1\" to=\"2\"/></group><group><replace src=\"j\" from=\"5\" to=\"5\"/></group></array>",
                    "|i=1|i=2|j=5"},
        ReplaceCase{"ChildBeforeGroupPasses", "<array><knob/><group/></array>", "|"},
        ReplaceCase{"ChildAfterGroupFails", "<array><group/><knob/></array>",
                    "Group failed in array: as soon as there is a group, we cant have different children - move it to a group wihtout replace",
                    true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReplaceExpansion, EntriesNameTheirTarget)
{
    const auto document = XmlDocument::FromString("<array><group title=\"g\"><replace src=\"i\" from=\"1\" to=\"2\"/></group></array>", false);
    TestShared shared;
    const auto entries = X::ReplaceNodeGetListOfAliasMap(document->Root(), shared);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].node, document->Root());
    EXPECT_STREQ(entries[1].node->name(), "group");
    EXPECT_EQ(entries[2].node, entries[1].node);
}

TEST(ForEachExpandedChild, BindsAliasesForEveryChild)
{
    const auto document = XmlDocument::FromString(
        "<array><replace src=\"i\" from=\"1\" to=\"2\" src2=\"pos\" from2=\"10\"/><knob title=\"k\"/><label/></array>", false);
    TestShared shared;
    shared.mReferenceSyntax = true;
    X::AddStringConstant(shared, "i", "", false);
    X::AddStringConstant(shared, "pos", "", false);
    std::vector<std::string> calls;
    X::ForEachExpandedChild(document->Root(), shared, "", [&](X::XmlNode* child) {
        calls.push_back(std::string(child->name()) + ":" + shared.mStringConstants.at("i") + "/"
                        + std::to_string(static_cast<int>(shared.mDoubleConstants.at("pos"))));
    }, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"knob:1/10", "label:1/10", "knob:2/11", "label:2/11"}));
    EXPECT_EQ(shared.mStringConstants.at("i"), "2") << "the last duplicate's values stay";

    std::vector<std::string> knobs;
    X::ForEachExpandedChild(document->Root(), shared, "knob", [&](X::XmlNode* child) { knobs.push_back(child->name()); }, false);
    EXPECT_EQ(knobs.size(), 2u);

    TestShared undeclared;
    EXPECT_EQ(Message([&] { X::ForEachExpandedChild(document->Root(), undeclared, "", [](X::XmlNode*) {}, false); }),
              "Constant i has not been defined in string constants");
}

// Runs a `for` element the way the builder does and records each pass's bindings.
std::vector<std::string> RunFor(const std::string& xml, TestShared& shared, const std::vector<std::string>& names)
{
    const auto document = XmlDocument::FromString(xml, false);
    auto sources = X::ParseForLoop(document->Root(), shared);
    std::vector<std::string> passes;
    while (X::ApplyForIterations(sources, shared, true)) {
        std::string pass;
        for (const auto& name : names) {
            pass += (pass.empty() ? "" : ",") + shared.mStringConstants.at(name);
            if (sources.front().numeric && name == names.front())
                pass += "#" + std::to_string(static_cast<int>(shared.mDoubleConstants.at(name)));
        }
        passes.push_back(pass);
    }
    for (const auto& name : names)
        EXPECT_EQ(shared.mStringConstants.count(name), 0u) << name << " stays bound after the loop";
    return passes;
}

struct ForCase
{
    const char* label;
    const char* xml;
    std::vector<std::string> names;
    std::vector<std::string> passes; // or one error text when error is set
    bool error = false;
};

class ForLoop : public ::testing::TestWithParam<ForCase>
{
};

TEST_P(ForLoop, BindsEachValue)
{
    TestShared shared;
    shared.mReferenceSyntax = true;
    shared.mStringConstants = {{"LIST", "x,y,z"}};
    shared.mDoubleConstants = {{"TOP", 3.0}};
    if (GetParam().error)
        EXPECT_EQ(Message([&] { RunFor(GetParam().xml, shared, GetParam().names); }), GetParam().passes.front());
    else
        EXPECT_EQ(RunFor(GetParam().xml, shared, GetParam().names), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForLoop,
    ::testing::Values(
        ForCase{"Range", "<for src=\"i\" from=\"1\" to=\"3\"/>", {"i"}, {"1#1", "2#2", "3#3"}},
        ForCase{"Exclusive", "<for src=\"i\" from=\"1\" to=\"3\" inclusive=\"false\"/>", {"i"}, {"1#1", "2#2"}},
        ForCase{"DescendingStep", "<for src=\"i\" from=\"TOP * 3\" to=\"1\" inc=\"4\"/>", {"i"}, {"9#9", "5#5", "1#1"}},
        ForCase{"Letters", "<for src=\"c\" from=\"a\" to=\"E\" inc=\"2\"/>", {"c"}, {"a", "c", "e"}},
        ForCase{"List", "<for src=\"v\" in=\"${LIST}\"/>", {"v"}, {"x", "y", "z"}},
        ForCase{"NumericList", "<for src=\"v\" in=\"2,-1.5,7\"/>", {"v"}, {"2#2", "-1.5#-1", "7#7"}},
        ForCase{"IndexCountsPasses", "<for src=\"v\" in=\"x,y,z\" index=\"n\"/>", {"v", "n"}, {"x,1", "y,2", "z,3"}},
        ForCase{"TwoSources", "<for src=\"i\" from=\"1\" to=\"2\" src2=\"c\" from2=\"B\" to2=\"a\"/>", {"i", "c"},
                {"1#1,B", "2#2,A"}},
        ForCase{"CountsDiffer", "<for src=\"v\" in=\"a,b\" src2=\"w\" from2=\"1\" to2=\"3\"/>", {"v"},
                {"<for>: All src must have the same number of values (3 values for w conflicts with 2 for previous srcs."}, true},
        ForCase{"InAndFrom", "<for src=\"v\" in=\"a\" from=\"1\"/>", {"v"},
                {"<for>: src can't have both 'in' and 'from'/'to' for the same src."}, true},
        ForCase{"OnlyFrom", "<for src=\"v\" from=\"1\"/>", {"v"}, {"<for>: src needs 'from' and 'to', or 'in'."}, true},
        ForCase{"NoSource", "<for from=\"1\" to=\"2\"/>", {}, {"<for>: requires at least one src."}, true},
        ForCase{"ZeroStep", "<for src=\"i\" from=\"1\" to=\"3\" inc=\"0\"/>", {"i"},
                {"<for>: inc of src must be 1 or more, not 0."}, true},
        ForCase{"NegativeStep", "<for src=\"i\" from=\"3\" to=\"1\" inc=\"-1\"/>", {"i"},
                {"<for>: inc of src must be 1 or more, not -1."}, true},
        ForCase{"StepMissesEnd", "<for src=\"i\" from=\"1\" to=\"4\" inc=\"2\"/>", {"i"},
                {"<for>: src goes from 1 to 4 by steps of 2 ('inc'), which never reaches 4."}, true},
        ForCase{"LetterStepMissesEnd", "<for src=\"c\" from=\"a\" to=\"d\" inc=\"2\"/>", {"c"},
                {"<for>: src goes from a to d by steps of 2 ('inc'), which never reaches d."}, true},
        ForCase{"UndeclaredList", "<for src=\"v\" in=\"${NOPE}\"/>", {"v"},
                {"In string \"${NOPE}\", constant not found: NOPE"}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ForLoop, LoopNameThatIsAlreadyAConstantThrows)
{
    TestShared shared;
    shared.mReferenceSyntax = true;
    shared.mStringConstants = {{"i", "taken"}};
    EXPECT_EQ(Message([&] { RunFor("<for src=\"i\" from=\"1\" to=\"2\"/>", shared, {"i"}); }), "String constant i already exists !");
}

TEST(ForLoop, EndedEarlySourceRemovesItsConstants)
{
    TestShared shared;
    const auto document = XmlDocument::FromString("<for src=\"i\" from=\"1\" to=\"5\"/>", false);
    auto sources = X::ParseForLoop(document->Root(), shared);
    ASSERT_TRUE(X::ApplyForIterations(sources, shared, true));
    EXPECT_EQ(shared.mStringConstants.at("i"), "1");
    X::MoveForSourceToEnd(sources.front());
    EXPECT_FALSE(X::ApplyForIteration(sources.front(), shared, true));
    EXPECT_EQ(shared.mStringConstants.count("i"), 0u);
    EXPECT_EQ(shared.mDoubleConstants.count("i"), 0u);
}

TEST(WithConstants, AddThenRemove)
{
    TestShared shared;
    X::WithConstants with;
    with.strings = {{"LABEL", "Gain"}};
    with.numbers = {{"SIZE", 2.7}, {"NEG", -2.7}};
    with.colours = {{"TINT", 0xFF112233u}};
    X::AddWithConstants(with, shared);
    EXPECT_EQ(shared.mDoubleConstants.at("SIZE"), 2.7);
    EXPECT_EQ(shared.mStringConstants.at("SIZE"), "2");
    EXPECT_EQ(shared.mStringConstants.at("NEG"), "-2");
    EXPECT_EQ(shared.mStringConstants.at("LABEL"), "Gain");
    EXPECT_EQ(shared.mColorConstants.at("TINT"), 0xFF112233u);
    EXPECT_EQ(Message([&] { X::AddWithConstants(with, shared); }), "String constant LABEL already exists !");

    X::RemoveWithConstants(with, shared);
    EXPECT_TRUE(shared.mStringConstants.empty());
    EXPECT_TRUE(shared.mDoubleConstants.empty());
    EXPECT_TRUE(shared.mColorConstants.empty());
}

} // namespace
