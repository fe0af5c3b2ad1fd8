#include "jucequorvellib/src/Utils/AColour.h"

#include "basictools/CException.h"
#include "basictools/LogCapture.h"

#include "support/ExceptionText.h"
#include "support/NoComponentsShared.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

using Shared = test::NoComponentsShared;
using test::WithoutSourcePlace;

struct ColourCase
{
    const char* name;
    const char* text;
    std::int64_t argb;   // -1: throws
    const char* message; // the exception text without its source place; null: any exception
};


class ParseColourTest : public testing::TestWithParam<ColourCase>
{
protected:
    ParseColourTest()
    {
        mShared.mColorConstants["accent"] = 0xFF008FF7u;
        mShared.mColorConstants["remix-grey"] = 0xFF808080u;
    }
    Shared mShared;
};

TEST_P(ParseColourTest, GivesTheColourOrTheError)
{
    const ColourCase& c = GetParam();
    if (c.argb >= 0) {
        EXPECT_EQ(AColour::ParseColour(mShared, c.text), static_cast<Argb>(c.argb));
        return;
    }
    try {
        AColour::ParseColour(mShared, c.text);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        ASSERT_NE(c.message, nullptr) << e.what();
        EXPECT_EQ(WithoutSourcePlace(e.what()), c.message);
    } catch (const std::invalid_argument&) {
        EXPECT_EQ(c.message, nullptr);
    }
}

const ColourCase kColourCases[] = {
    {"HashRgb", "#FF8000", 0xFFFF8000, nullptr},
    {"UpperPrefixRgb", "0XFF8000", 0xFFFF8000, nullptr},
    {"BareRgb", "FF8000", 0xFFFF8000, nullptr},
    {"HashArgb", "#80FF8000", 0x80FF8000, nullptr},
    {"ThreeDigits", "#FFF", -1, "Attribute color malformed #FFF"},
    {"SevenDigits", "#FF80001", -1, "Attribute color malformed #FF80001"},
    {"PrefixOnly", "0x", -1, "Attribute color malformed 0x"},
    {"KitName", "red", 0xFFFF0000, nullptr},
    {"KitNameCapitalised", "Red", 0xFFFF0000, nullptr},
    {"KitNameUpperCase", "RED", 0xFFFF0000, nullptr},
    {"White", "white", 0xFFFFFFFF, nullptr},
    // The kit answers white for unknown names, so only the exact spelling counts.
    {"WhiteCapitalised", "White", -1, "Attribute color malformed White"},
    {"Constant", "accent", 0xFF008FF7, nullptr},
    {"ConstantInBraces", "{accent}", 0xFF008FF7, nullptr},
    {"ConstantReference", "${accent}", 0xFF008FF7, nullptr},
    {"HalfAlpha", "accent/50", 0x80008FF7, nullptr},
    {"TenthAlpha", "accent/10", 0x1A008FF7, nullptr},
    {"AlphaClampedHigh", "accent/150", 0xFF008FF7, nullptr},
    {"AlphaClampedLow", "accent/-5", 0x00008FF7, nullptr},
    {"AlphaNotANumber", "accent/abc", -1, nullptr},
    {"AlphaThreeParts", "accent/50/2", -1,
     "Attribute color malformed accent/50/2. Expecting color formated as COLOR_NAME/alpha_value."},
    {"AlphaOfALiteral", "#FF0000/50", -1, "#FF0000 is not a valid color constant name."},
    {"MixHalf", "mix(#000000,#FFFFFF,0.5)", 0xFF7F7F7F, nullptr},
    {"MixClampedHigh", "mix(#000000,#FFFFFF,2)", 0xFFFFFFFF, nullptr},
    {"MixClampedLow", "mix(#000000,#FFFFFF,-1)", 0xFF000000, nullptr},
    {"MixTwoArguments", "mix(a,b)", -1,
     "Attribute color malformed mix(a,b). Expecting color formated as mix(colorA,colorB,amountOfB)."},
    {"MixNestedFirst", "mix(mix(#000000,#FFFFFF,0.5),#FF0000,0.25)", 0xFF9F5F5F, nullptr},
    // The greedy first group runs to the comma before 0.5: no colour.
    {"MixNestedSecond", "mix(#FF0000,mix(#000000,#FFFFFF,0.5),0.25)", -1,
     "Attribute color malformed #FF0000,mix(#000000,#FFFFFF. Expecting color formated as mix(colorA,colorB,amountOfB)."},
    {"AnyTextWithMix", "remix-grey", -1,
     "Attribute color malformed remix-grey. Expecting color formated as mix(colorA,colorB,amountOfB)."},
    {"Empty", "", -1, "Attribute color empty"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseColourTest, testing::ValuesIn(kColourCases),
                         [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST(ParseColour, TextConstantsAreSubstitutedBeforeTheLiteralForms)
{
    Shared shared;
    shared.mStringConstants["BG"] = "#102030";
    EXPECT_EQ(AColour::ParseColour(shared, "BG"), 0xFF102030u);
    shared.mReferenceSyntax = true;
    EXPECT_EQ(AColour::ParseColour(shared, "${BG}"), 0xFF102030u);
}

TEST(ParseColour, NullAttributeIsRefused)
{
    Shared shared;
    try {
        AColour::GetColourFromAttribute(nullptr, shared);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(WithoutSourcePlace(e.what()), "Attribute color empty - should be tested before calling function");
    }
}

TEST(ParseColour, InterpolationMatchesTranslucentBlends)
{
    // Premultiplied blending: a transparent end only fades the other one's alpha.
    EXPECT_EQ(AColour::Interpolate(0xFFFF0000u, 0x00000000u, 0.5f), 0x7FFF0000u);
    EXPECT_EQ(AColour::Interpolate(0x80FF0000u, 0xFF0000FFu, 0.0f), 0x80FF0000u);
    EXPECT_EQ(AColour::Interpolate(0x80FF0000u, 0xFF0000FFu, 1.0f), 0xFF0000FFu);
}

class NamedColours : public testing::Test
{
protected:
    void TearDown() override { AColour::DeleteInstance(); }
    test::LogCapture mLog;
};

TEST_F(NamedColours, MissingNameIsRedAndLoggedOnce)
{
    AColour& table = *AColour::Instance();
    EXPECT_EQ(table.GetColour("no-such-colour"), 0xFFFF0000u);
    EXPECT_EQ(mLog.Matching("Colour no-such-colour not found.").size(), 1u);
    EXPECT_EQ(table.GetColour("window-bg"), 0xFF27272Du);
    EXPECT_EQ(table.GetTable().size(), 23u);
}

TEST_F(NamedColours, SetColourChangesOnlyExistingEntries)
{
    AColour& table = *AColour::Instance();
    table.SetColour("window-bg", 0xFF000001u);
    EXPECT_EQ(table.GetColour("window-bg"), 0xFF000001u);
    try {
        table.SetColour("brand-new", 0xFF000002u);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(WithoutSourcePlace(e.what()), "Colour brand-new not defined.");
    }
    EXPECT_EQ(table.GetTable().count("brand-new"), 0u);
}

TEST_F(NamedColours, ANewInstanceForgetsCustomisations)
{
    AColour::Instance()->SetColour("tindra-blue", 0xFF123456u);
    AColour::DeleteInstance();
    EXPECT_FALSE(AColour::HasInstance());
    EXPECT_EQ(AColour::Instance()->GetColour("tindra-blue"), 0xFF008FF7u);
}

} // namespace
