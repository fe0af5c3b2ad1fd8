#include "jucequorvellib/src/DeclarativeUI/core/BuilderCreatorAttributes.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

struct PianoRollCase
{
    const char* name;
    const char* attributes;
    const char* error; // empty: accepted
    int rows;
    int lowest;
};

class PianoRollChecks : public ::testing::TestWithParam<PianoRollCase>
{
};

TEST_P(PianoRollChecks, RefuseRollsOutsideTheMidiRange)
{
    TestContext context;
    context.mDoubleConstants["ROWS"] = 24.0;
    const auto document = Parse(std::string("<freepianoroll title=\"Roll\" ") + GetParam().attributes + "/>");
    FreePianoRollSettings settings;
    const std::string message =
        ThrownMessage([&] { settings = ReadFreePianoRollAttributes(document->Root(), context); });
    if (*GetParam().error != '\0') {
        EXPECT_EQ(message, GetParam().error);
        return;
    }
    EXPECT_EQ(message, "(no exception)");
    EXPECT_EQ(settings.rowsCount, GetParam().rows);
    EXPECT_EQ(settings.minMidiNote, GetParam().lowest);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, PianoRollChecks,
    ::testing::Values(PianoRollCase{"Defaults", "", "", 128, 0},
                      PianoRollCase{"HundredRowsFrom28", "rows-count=\"100\" min-midi-note=\"28\"", "", 100, 28},
                      PianoRollCase{"RowsFromConstantExpression", "rows-count=\"ROWS/2\"", "", 12, 0},
                      PianoRollCase{"ZeroRows", "rows-count=\"0\"",
                                    "Number of rows should be between 1 and 128 to be a valid piano roll", 0, 0},
                      PianoRollCase{"TooManyRows", "rows-count=\"129\"",
                                    "Number of rows should be between 1 and 128 to be a valid piano roll", 0, 0},
                      PianoRollCase{"AllRowsFromNote1", "min-midi-note=\"1\"",
                                    "Minimum midi note should be smaller than 128 - 128", 0, 0},
                      PianoRollCase{"NegativeLowestNote", "rows-count=\"10\" min-midi-note=\"-1\"",
                                    "Minimum midi note should positive or null", 0, 0},
                      PianoRollCase{"NegativeTrackLength", "track-max-length=\"-1\"",
                                    "Track length note should positive or null", 0, 0}),
    [](const ::testing::TestParamInfo<PianoRollCase>& info) { return std::string(info.param.name); });

TEST(BuilderCreators, StyleAndColoursFillWhatTheElementLacks)
{
    TestContext context;
    const auto styles = Parse("<predefined-styles><predefined-style title=\"Roll\" track-max-length=\"64\" "
                              "notes-color=\"#FF102030\"/></predefined-styles>");
    context.mStyles.BuildPredefinedStylesNode(context, styles->Root());
    const auto document = Parse("<freepianoroll title=\"R\" predefined-style=\"Roll\" cursor-color=\"#80FFFFFF\"/>");
    const FreePianoRollSettings settings = ReadFreePianoRollAttributes(document->Root(), context);
    EXPECT_EQ(settings.trackMaxLength, 64);
    EXPECT_EQ(settings.notes, 0xFF102030U);
    EXPECT_EQ(settings.cursor, 0x80FFFFFFU);
    EXPECT_EQ(settings.bgDark, 0xFF4C4C4CU);
}

TEST(BuilderCreators, VelocityRollAcceptsNegativeTrackLength)
{
    TestContext context;
    const auto document = Parse("<freevelocityroll title=\"V\" track-max-length=\"-4\" free-piano-roll=\"Roll\" "
                                "pretty-alpha=\"true\" notes-height=\"12.5\"/>");
    const FreeVelocityRollSettings settings = ReadFreeVelocityRollAttributes(document->Root(), context);
    EXPECT_EQ(settings.trackMaxLength, -4);
    EXPECT_EQ(settings.freePianoRoll, "Roll");
    EXPECT_TRUE(settings.prettyAlpha);
    EXPECT_TRUE(settings.notesDrawCircle);
    EXPECT_FLOAT_EQ(settings.notesHeight, 12.5F);
    EXPECT_FLOAT_EQ(settings.prettyAlphaAmount, 0.1F);
}

TEST(BuilderCreators, DataParameterMustHoldTheNotes)
{
    EXPECT_NO_THROW(CheckFreePianoRollDataSize(12292));
    EXPECT_EQ(ThrownMessage([] { CheckFreePianoRollDataSize(12288); }),
              "data param must be size of 12292 because you have specified 1024 notes, you can change it with the "
              "attribute 'nb-notes'.");
}

TEST(BuilderCreators, NotifierIntervalDefaultsAndTruncates)
{
    TestContext context;
    context.mDoubleConstants["SLOW"] = 2.0;
    EXPECT_EQ(ReadNotifierInterval(Parse("<param_changed_notifier/>")->Root(), context), 1500);
    EXPECT_EQ(ReadNotifierInterval(Parse("<n timer-interval=\"99.9\"/>")->Root(), context), 99);
    EXPECT_EQ(ReadNotifierInterval(Parse("<n timer-interval=\"SLOW*100\"/>")->Root(), context), 200);
}

TEST(BuilderCreators, RangeDisplayKeepsWhatTheElementDoesNotGive)
{
    TestContext context;
    context.mDoubleConstants["H"] = 6.0;
    FreePianoRollRangeLook look;
    look.cursorWidth = 3.0F; // set earlier, e.g. by a first read
    ReadFreePianoRollRangeLook(
        Parse("<freepianoroll-rangedisplay range-color=\"#80102030\" selected-notes-height=\"H*2\"/>")->Root(), context,
        look);
    EXPECT_EQ(look.range, 0x80102030U);
    EXPECT_FLOAT_EQ(look.selectedNotesHeight, 12.0F);
    EXPECT_FLOAT_EQ(look.rangeHeight, 20.0F);
    EXPECT_EQ(look.selectedNotes, 0xFFFFFFFFU);
    EXPECT_FLOAT_EQ(look.cursorWidth, 3.0F);
}

} // namespace
