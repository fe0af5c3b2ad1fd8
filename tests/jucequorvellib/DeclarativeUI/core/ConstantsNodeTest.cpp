#include "jucequorvellib/src/DeclarativeUI/core/ConstantsNode.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

struct ConstantsFixture : ::testing::Test
{
    bool Read(const std::string& xml, bool addPredefined = true)
    {
        documents.push_back(Parse(xml));
        return BuildConstantsAndMacrosNode(context, documents.back()->Root(), addPredefined).first;
    }

    TestContext context;
    std::vector<std::unique_ptr<Quorvel::XmlDocument>> documents;
};

TEST_F(ConstantsFixture, AbsentNodeStillDefinesPredefinedNames)
{
    context.mProductName = "Harlowe";
    context.mHosted = true;
    context.mInstruments = BuildContext::InstrumentCounts{3, 7};
    context.mDoubleConstants["PW"] = 640.0;
    EXPECT_TRUE(BuildConstantsAndMacrosNode(context, nullptr, true).first);
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(context.mDoubleConstants.at(name), 0.0) << name;
    EXPECT_EQ(context.mDoubleConstants.at("__HOSTED__"), 1.0);
    EXPECT_EQ(context.mDoubleConstants.at("SOUND_DESIGN_MODE"), 0.0);
    EXPECT_EQ(context.mDoubleConstants.at("INSTRUMENTS_NB"), 4.0);
    EXPECT_EQ(context.mDoubleConstants.at("VARIATIONS_NB"), 7.0);
    EXPECT_EQ(context.mStringConstants.at("PRODUCT_NAME"), "Harlowe");
}

TEST_F(ConstantsFixture, KindsAndExpressions)
{
    context.mDoubleConstants["PW"] = 100.0;
    EXPECT_TRUE(Read("<constants><double name=\"HALF\" value=\"PW/2\"/><string name=\"LABEL\" value=\"Gain\"/>"
                     "<string name=\"TITLE\" value=\"${LABEL} knob\"/><color name=\"RED\" value=\"#FF0000\"/>"
                     "<with src=\"V\" string=\"x\"><string name=\"W\" value=\"${V}y\"/></with></constants>",
                     false));
    EXPECT_EQ(context.mDoubleConstants.at("HALF"), 50.0);
    EXPECT_EQ(context.mStringConstants.at("TITLE"), "Gain knob");
    EXPECT_EQ(context.mColorConstants.at("RED"), 0xFFFF0000u);
    EXPECT_EQ(context.mStringConstants.at("W"), "xy");
    EXPECT_EQ(context.mStringConstants.count("V"), 0u);
}

TEST_F(ConstantsFixture, UnknownChildIsLoggedAndSkipped)
{
    EXPECT_FALSE(Read("<constants><integer name=\"A\" value=\"1\"/><double name=\"B\" value=\"2\"/></constants>"));
    EXPECT_EQ(context.mDoubleConstants.at("B"), 2.0);
}

TEST_F(ConstantsFixture, IgnoreIfExistsKeepsTheFirstValue)
{
    Read("<constants><string name=\"A\" value=\"first\"/><string name=\"A\" value=\"second\" ignore-if-exists=\"1\"/></constants>");
    EXPECT_EQ(context.mStringConstants.at("A"), "first");
    EXPECT_EQ(ThrownMessage([&] { Read("<constants><string name=\"A\" value=\"third\" ignore-if-exists=\"true\"/></constants>"); }),
              "String constant A already exists !");
}

TEST_F(ConstantsFixture, SkinDeclaredTwiceKeepsTheFirst)
{
    context.mSkins = {"Dark", "Light"};
    std::map<std::string, std::string> store;
    context.mReadSlotText = [&](const std::string& key) -> std::optional<std::string> {
        const auto found = store.find(key);
        return found == store.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    context.mWriteSlotText = [&](const std::string& key, const std::string& value, bool notify) {
        EXPECT_TRUE(notify);
        store[key] = value;
    };
    EXPECT_TRUE(Read("<constants><string name=\"__SKIN__\" value=\"Dark\"/><string name=\"__SKIN__\" value=\"Light\"/></constants>"));
    EXPECT_EQ(context.mCurrentSkin, "Dark");
    EXPECT_EQ(context.mStringConstants.at("__SKIN__"), "Dark");
    EXPECT_EQ(store.at("__SKIN__"), "Dark");
}

TEST_F(ConstantsFixture, SkinWithoutSkinsIsIgnored)
{
    EXPECT_TRUE(Read("<constants><string name=\"__SKIN__\" value=\"Dark\"/></constants>"));
    EXPECT_EQ(context.mStringConstants.count("__SKIN__"), 0u);
}

TEST_F(ConstantsFixture, ParameterBoundConstantTakesTheCurrentItem)
{
    context.mBuilder.mParameters[4] = FakeParameter{"Mode", {"a", "b", "c"}, 1};
    Read("<constants><double name=\"M\" param=\"Mode\"><v val=\"10\"/><v val=\"20\"/><v val=\"30\"/></double>"
         "<string name=\"T\" param=\"Mode\"><v val=\"x\"/><v val=\"y\"/><v val=\"z\"/></string>"
         "<string name=\"__SIZE__\" param=\"Mode\"/></constants>");
    EXPECT_EQ(context.mDoubleConstants.at("M"), 20.0);
    EXPECT_EQ(context.mStringConstants.at("T"), "y");
    EXPECT_EQ(context.mSizeParameterId, 4u);
    EXPECT_EQ(context.mCurrentSizeName, "b");
    EXPECT_EQ(context.mStringConstants.count("__SIZE__"), 0u);
}

TEST_F(ConstantsFixture, ItemListExpandsADiscreteParameter)
{
    context.mBuilder.mParameters[4] = FakeParameter{"Mode", {"A", "B", "C"}, 0};
    context.mBuilder.mParameters[5] = FakeParameter{"Level", {}, 0};
    Read("<constants><string name=\"P\" value=\"Mode\"/><string name=\"L\" value=\"item_list(${P})\"/>"
         "<string name=\"K\" value=\"item_list(Mode) \"/></constants>");
    EXPECT_EQ(context.mStringConstants.at("L"), "A,B,C");
    EXPECT_EQ(context.mStringConstants.at("K"), "item_list(Mode) ");
    EXPECT_EQ(ThrownMessage([&] { Read("<constants><string name=\"X\" value=\"item_list(Level)\"/></constants>", false); }),
              "item_list(param) needs a discrete parameter. Level is not discrete.");
}

struct ConstantErrorCase
{
    const char* label;
    const char* xml;
    const char* message;
    bool referenceSyntax = true;
};

class ConstantErrors : public ::testing::TestWithParam<ConstantErrorCase>
{
};

TEST_P(ConstantErrors, Message)
{
    TestContext context(GetParam().referenceSyntax);
    context.mSkins = {"Dark"};
    context.mBuilder.mParameters[4] = FakeParameter{"Mode", {"a", "b", "c", "d"}, 0};
    auto document = Parse(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { BuildConstantsAndMacrosNode(context, document->Root(), false); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Constants, ConstantErrors,
    ::testing::Values(
        ConstantErrorCase{"StartsWithDigit", "<c><double name=\"1A\" value=\"1\"/></c>", "Constants can't begin with a '-' or a number: 1A"},
        ConstantErrorCase{"StartsWithMinus", "<c><double name=\"-A\" value=\"1\"/></c>", "Constants can't begin with a '-' or a number: -A"},
        ConstantErrorCase{"EmptyName", "<c><double name=\"\" value=\"1\"/></c>", "Constants can't begin with a '-' or a number: "},
        ConstantErrorCase{"MissingName", "<c><double value=\"1\"/></c>", "Attribute (name) required not defined"},
        ConstantErrorCase{"ThreeValuesForFour",
                          "<c><double name=\"M\" param=\"Mode\"><v val=\"1\"/><v val=\"2\"/><v val=\"3\"/></double></c>",
                          "Number of values node of constant M doesn't match with nb of discrete values of param Mode : 3 vs 4 "},
        ConstantErrorCase{"SubstringInVersion1", "<c><string name=\"GAIN\" value=\"1\"/><string name=\"GAIN_L\" value=\"2\"/></c>",
                          "Conflict in constant names (one is a substring of the other): GAIN_L vs GAIN ", false},
        ConstantErrorCase{"BlockIndexReserved", "<c><string name=\"BLOCK_IDX\" value=\"1\"/></c>",
                          "Constant BLOCK_IDX is reserved by ParamBlockSelector.", false},
        ConstantErrorCase{"BlockIndexContained", "<c><string name=\"IDX\" value=\"1\"/></c>",
                          "Constant IDX conflicts with macro BLOCK_IDX reserved by ParamBlockSelector.", false},
        ConstantErrorCase{"InvalidSkin", "<c><string name=\"__SKIN__\" value=\"Pink\"/></c>",
                          "[UIBuilder] Default value for __SKIN__ macro is not a valid skin (Pink)"},
        ConstantErrorCase{"DoubleIsNotSubstituted", "<c><string name=\"S\" value=\"1\"/><double name=\"D\" value=\"${S}\"/></c>",
                          "Unknown constant: S in expression:\n${S}\n^\n"}),
    [](const ::testing::TestParamInfo<ConstantErrorCase>& info) { return std::string(info.param.label); });

TEST(ConstantsVersion2, OverlappingNamesCoexist)
{
    TestContext context(true);
    auto document = Parse("<c><string name=\"GAIN\" value=\"1\"/><string name=\"GAIN_L\" value=\"2\"/></c>");
    BuildConstantsAndMacrosNode(context, document->Root(), false);
    EXPECT_EQ(context.mStringConstants.size(), 2u);
}

} // namespace
