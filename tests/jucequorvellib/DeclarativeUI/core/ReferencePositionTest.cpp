#include "jucequorvellib/src/DeclarativeUI/core/ReferencePosition.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

// ---- Alignment grammar
// ---------------------------------------------------------------------------

struct AlignmentCase
{
    const char* name;
    const char* text;
    int value;
};

class AlignmentGrammar : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P(AlignmentGrammar, GivesTheCode)
{
    EXPECT_EQ(ReferencePosition::ParseAlignment(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AlignmentGrammar,
    ::testing::Values(AlignmentCase{"AboveAndLeftOutside", "TOLO", 9}, AlignmentCase{"CentredOnce", "C", 0},
                      AlignmentCase{"CentredTwice", "CC", 0}, AlignmentCase{"AboveCentred", "TOC", 1},
                      AlignmentCase{"BelowOutside", "BO", 3}, AlignmentCase{"BottomInside", "BI", 4},
                      AlignmentCase{"RightInsideTopInside", "RITX", 26}, AlignmentCase{"RightOutside", "RO", 32},
                      AlignmentCase{"LeftInside", "LI", 16}, AlignmentCase{"CentredThenAbove", "CTO", 1},
                      AlignmentCase{"ExtraCharactersIgnored", "TOLOXYZ", 9}),
    [](const ::testing::TestParamInfo<AlignmentCase>& info) { return std::string(info.param.name); });

struct RefusedAlignment
{
    const char* name;
    const char* text;
    const char* quoted;
};

class AlignmentRefusal : public ::testing::TestWithParam<RefusedAlignment>
{
};

TEST_P(AlignmentRefusal, NamesTheText)
{
    EXPECT_EQ(ThrownMessage([] { ReferencePosition::ParseAlignment(GetParam().text); }),
              std::string("bad alignment syntax for reference position: \"") + GetParam().quoted + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AlignmentRefusal,
    ::testing::Values(RefusedAlignment{"Empty", "", ""}, RefusedAlignment{"SingleLetter", "T", "T"},
                      RefusedAlignment{"HalfSecondToken", "TOL", "TOL"}, RefusedAlignment{"UnknownSide", "XO", "XO"},
                      RefusedAlignment{"UnknownSecondSide", "TOXO", "XO"}),
    [](const ::testing::TestParamInfo<RefusedAlignment>& info) { return std::string(info.param.name); });

// ---- Reading
// ---------------------------------------------------------------------------------------

struct ReadFixture : ::testing::Test
{
    ReferencePosition Read(const std::string& attributes, const std::string& styleAttributes = {})
    {
        element = Parse("<toplevel title=\"Popup\" " + attributes + "/>");
        style = Parse("<predefined-style " + styleAttributes + "/>");
        ReferencePosition position;
        position.ReadAttributes(element->Root(), style->Root(), "Popup", context);
        return position;
    }

    TestContext context{true};
    std::unique_ptr<Quorvel::XmlDocument> element;
    std::unique_ptr<Quorvel::XmlDocument> style;
};

TEST_F(ReadFixture, DefaultsWithoutAttributes)
{
    const ReferencePosition position = Read("");
    EXPECT_EQ(position.mAlignment, kNoAlignment);
    EXPECT_EQ(position.mX, -1.0F);
    EXPECT_EQ(position.mY, -1.0F);
    EXPECT_TRUE(position.mChangeCompPos);
}

TEST_F(ReadFixture, AlignmentWithPaddingFromConstantsAndStyle)
{
    context.mStringConstants["SIDE"] = "BO";
    context.mDoubleConstants["GAP"] = 2.0;
    const ReferencePosition position = Read("rf-alignment=\"${SIDE}\"", "rf-padding-alignment=\"GAP*2\"");
    EXPECT_EQ(position.mAlignment, 3);
    EXPECT_EQ(position.mPaddingX, 4);
    EXPECT_EQ(position.mPaddingY, 4);
}

TEST_F(ReadFixture, OlderNamesStillWork)
{
    const ReferencePosition position = Read("custom-comp-x=\"10\" custom-comp-y=\"20\" "
                                            "change-comp-pos=\"false\" custom-comp-placement=\"0\"");
    EXPECT_EQ(position.mX, 10.0F);
    EXPECT_EQ(position.mY, 20.0F);
    EXPECT_EQ(position.mAlignment, kNoAlignment);
    EXPECT_FALSE(position.mChangeCompPos);
}

TEST_F(ReadFixture, RelativeOffsetsBecomeCentredPadding)
{
    const ReferencePosition position = Read("custom-comp-x-rel=\"2.6\" custom-comp-y-rel=\"-3\"");
    EXPECT_EQ(position.mAlignment, 0);
    EXPECT_EQ(position.mPaddingX, 3);
    EXPECT_EQ(position.mPaddingY, -3);
}

TEST_F(ReadFixture, AlignmentWithExplicitPointIsRefused)
{
    EXPECT_EQ(ThrownMessage([&] { Read("rf-x=\"5\" rf-alignment=\"TO\""); }),
              "Popup : rf-alignment is not compatible with rf-{x|y}[-rel]");
    EXPECT_EQ(Read("rf-x=\"5\" rf-y=\"6\" rf-alignment=\"0\"").mAlignment, kNoAlignment);
}

TEST_F(ReadFixture, ChangeCompPosReadsANamedConstant)
{
    context.mDoubleConstants["MOVE"] = 0.2;
    EXPECT_FALSE(Read("rf-change-comp-pos=\"MOVE\"").mChangeCompPos);
}

// ---- Placement
// -------------------------------------------------------------------------------------

// A 400 x 300 parent; a 100 x 40 reference at (150, 120); a 60 x 30 component.
PlacementGeometry Geometry()
{
    PlacementGeometry g;
    g.refX = 150.0F;
    g.refY = 120.0F;
    g.refWidth = 100;
    g.refHeight = 40;
    g.width = 60;
    g.height = 30;
    g.parentWidth = 400;
    g.parentHeight = 300;
    return g;
}

struct PlacementCase
{
    const char* name;
    const char* alignment;
    int padding;
    float scale;
    float x; // pixels
    float y;
};

class AlignedPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(AlignedPlacement, PutsTheComponentBesideItsReference)
{
    ReferencePosition position;
    position.mAlignment = ReferencePosition::ParseAlignment(GetParam().alignment);
    position.mPaddingX = GetParam().padding;
    position.mPaddingY = GetParam().padding;
    PlacementGeometry g = Geometry();
    g.scale = GetParam().scale;
    position.ComputeAlignedPosition(g);
    EXPECT_FLOAT_EQ(position.mX, GetParam().x);
    EXPECT_FLOAT_EQ(position.mY, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Sides, AlignedPlacement,
                         ::testing::Values(PlacementCase{"Centred", "C", 7, 1.0F, 170.0F, 125.0F},
                                           PlacementCase{"BelowWithGap", "BO", 4, 1.0F, 170.0F, 156.0F},
                                           PlacementCase{"AboveWithScaledGap", "TO", 4, 2.0F, 170.0F, 98.0F},
                                           PlacementCase{"BottomEdgesInside", "TI", 0, 1.0F, 170.0F, 130.0F},
                                           PlacementCase{"TopEdgesInside", "BI", 0, 1.0F, 170.0F, 120.0F},
                                           PlacementCase{"LeftOutsideTop", "LOBI", 0, 1.0F, 90.0F, 120.0F},
                                           PlacementCase{"RightEdgesInside", "LI", 0, 1.0F, 190.0F, 125.0F},
                                           PlacementCase{"LeftEdgesInside", "RI", 0, 1.0F, 150.0F, 125.0F},
                                           PlacementCase{"RightOutside", "RO", 0, 1.0F, 250.0F, 125.0F}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReferencePlacement, AlignedPositionIsClampedIntoTheParent)
{
    ReferencePosition position;
    position.mAlignment = ReferencePosition::ParseAlignment("TOLO");
    PlacementGeometry g = Geometry();
    g.refX = 10.0F;
    g.refY = 5.0F;
    position.ComputeAlignedPosition(g);
    EXPECT_EQ(position.mX, 0.0F);
    EXPECT_EQ(position.mY, 0.0F);

    position.mAlignment = ReferencePosition::ParseAlignment("BORO");
    g.refX = 380.0F;
    g.refY = 290.0F;
    position.ComputeAlignedPosition(g);
    EXPECT_EQ(position.mX, 340.0F);
    EXPECT_EQ(position.mY, 270.0F);
}

TEST(ReferencePlacement, InitConvertsToFractions)
{
    ReferencePosition position;
    position.mAlignment = ReferencePosition::ParseAlignment("BO");
    position.InitRefPosition(Geometry());
    EXPECT_FLOAT_EQ(position.mX, 170.0F / 400.0F);
    EXPECT_FLOAT_EQ(position.mY, 160.0F / 300.0F);
    EXPECT_FALSE(position.mExplicitPosition);
}

TEST(ReferencePlacement, WithoutAlignmentTheComponentSitsOnTheReference)
{
    ReferencePosition position;
    position.InitRefPosition(Geometry());
    EXPECT_FLOAT_EQ(position.mX, 150.0F / 400.0F);
    EXPECT_FLOAT_EQ(position.mY, 90.0F / 300.0F);

    ReferencePosition tooHigh;
    PlacementGeometry g = Geometry();
    g.refY = 10.0F;
    EXPECT_EQ(ThrownMessage([&] { tooHigh.InitRefPosition(g); }), "Component not well positionned - y:-20.000000");
}

TEST(ReferencePlacement, ExplicitPointIsCheckedNotClamped)
{
    ReferencePosition position;
    position.mX = 20.0F;
    position.mY = 30.0F;
    position.InitRefPosition(Geometry());
    EXPECT_TRUE(position.mExplicitPosition);
    EXPECT_FLOAT_EQ(position.mX, 0.05F);
    EXPECT_FLOAT_EQ(position.mY, 0.1F);

    ReferencePosition yUnset;
    yUnset.mX = 20.0F;
    EXPECT_EQ(ThrownMessage([&] { yUnset.InitRefPosition(Geometry()); }),
              "Component not well positionned - y:-1.000000");
}

TEST(ReferencePlacement, FitChecksNameTheReference)
{
    ReferencePosition wide;
    wide.mReferenceName = "Anchor";
    wide.mX = 380.0F;
    wide.mY = 0.0F;
    EXPECT_EQ(ThrownMessage([&] { wide.InitRefPosition(Geometry()); }),
              "Component too large - x:380.000000 w:60 pw:400 for component Anchor");

    ReferencePosition high;
    high.mReferenceName = "Anchor";
    high.mAlignment = 0;
    PlacementGeometry g = Geometry();
    g.height = 400; // larger than the parent: clamping cannot help
    EXPECT_EQ(ThrownMessage([&] { high.InitRefPosition(g); }),
              "Component too high - y:0.000000 h:400 ph:300 for component Anchor");
}

TEST(ReferencePlacement, ParentWithoutSizeGivesFractionZero)
{
    ReferencePosition position;
    position.mAlignment = 0;
    PlacementGeometry g{};
    position.InitRefPosition(g);
    EXPECT_EQ(position.mX, 0.0F);
    EXPECT_EQ(position.mY, 0.0F);
}

} // namespace
