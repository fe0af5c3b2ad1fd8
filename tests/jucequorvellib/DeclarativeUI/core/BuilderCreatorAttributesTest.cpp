#include "jucequorvellib/src/DeclarativeUI/core/BuilderCreatorAttributes.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using Quorvel::JuceQuorvelLib::Argb;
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

struct CursorColourCase
{
    const char* name;
    const char* element;
    Argb expected;
};

class MsegRegenCursorColour : public ::testing::TestWithParam<CursorColourCase>
{
};

TEST_P(MsegRegenCursorColour, ComesFromTheElementThenItsStyleElseStaysTheEditors)
{
    TestContext context;
    context.mColorConstants["accent"] = 0xFF0080FFU;
    auto styles = Parse(R"(<predefined-styles><predefined-style title="mseg" cursor-color="#FF102030"/></predefined-styles>)");
    context.mStyles.BuildPredefinedStylesNode(context, styles->Root());
    Argb cursor = 0xFFABCDEFU; // what the editor's own attributes set
    ReadMsegRegenCursorColour(Parse(GetParam().element)->Root(), context, cursor);
    EXPECT_EQ(cursor, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BuilderCreators, MsegRegenCursorColour,
    ::testing::Values(CursorColourCase{"Absent", "<mseg-regen-basic/>", 0xFFABCDEFU},
                      CursorColourCase{"Literal", "<mseg-regen-basic cursor-color=\"#FF445566\"/>", 0xFF445566U},
                      CursorColourCase{"NamedColour", "<mseg-regen-loopable cursor-color=\"accent\"/>", 0xFF0080FFU},
                      CursorColourCase{"FromTheStyle", "<mseg-regen-basic predefined-style=\"mseg\"/>", 0xFF102030U},
                      CursorColourCase{"ElementBeforeStyle",
                                       "<mseg-regen-basic predefined-style=\"mseg\" cursor-color=\"accent\"/>",
                                       0xFF0080FFU}),
    [](const ::testing::TestParamInfo<CursorColourCase>& info) { return std::string(info.param.name); });

// The code point of one UTF-8 character of up to three bytes; 0 when the text is not exactly one.
char32_t SingleCodePoint(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() == 3 && (byte(0) & 0xF0U) == 0xE0U && (byte(1) & 0xC0U) == 0x80U && (byte(2) & 0xC0U) == 0x80U)
        return ((byte(0) & 0x0FU) << 12U) | ((byte(1) & 0x3FU) << 6U) | (byte(2) & 0x3FU);
    return 0;
}

TEST(BuilderCreators, BankTilesUseTheFourIconGlyphsInOrder)
{
    const auto& glyphs = BankTileIconGlyphs();
    const std::array<char32_t, 4> expected{0xEA0A, 0xE9FE, 0xEA1A, 0xEA1B};
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(SingleCodePoint(glyphs[i]), expected[i]) << "glyph " << i;
}

struct BankDeletionCase
{
    const char* name;
    bool hasController;
    bool controllerDeletes; // the controller's answer (it refuses "Factory" and unknown banks)
    bool confirmed;
};

class BankDeletion : public ::testing::TestWithParam<BankDeletionCase>
{
};

TEST_P(BankDeletion, ClosesThePopupWheneverAControllerIsThere)
{
    std::vector<std::string> asked;
    std::function<bool(const std::string&)> deletePack;
    if (GetParam().hasController)
        deletePack = [&](const std::string& bank) {
            asked.push_back(bank);
            return GetParam().controllerDeletes;
        };
    EXPECT_EQ(ConfirmBankDeletion(deletePack, "My Bank"), GetParam().confirmed);
    EXPECT_EQ(asked, GetParam().hasController ? std::vector<std::string>{"My Bank"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BuilderCreators, BankDeletion,
                         ::testing::Values(BankDeletionCase{"ControllerDeletes", true, true, true},
                                           BankDeletionCase{"ControllerRefuses", true, false, true},
                                           BankDeletionCase{"NoController", false, false, false}),
                         [](const ::testing::TestParamInfo<BankDeletionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
