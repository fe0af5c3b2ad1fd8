#include "jucequorvellib/src/actions/core/ExpressionTable.h"
#include "jucequorvellib/src/actions/core/FlashSequence.h"
#include "jucequorvellib/src/actions/core/GlideMove.h"
#include "jucequorvellib/src/actions/core/ShortcutText.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::ActionLogic;

TEST(FlashSequenceTest, StepsComeFromMillisecondsAndTheRateAndBadValuesAreRefused)
{
    EXPECT_EQ(FlashSequence::StepsOf(200, 20), 4U);
    EXPECT_EQ(FlashSequence::StepsOf(1000, 20), 20U);
    EXPECT_EQ(FlashSequence::StepsOf(10, 20), 0U);
    EXPECT_FALSE(FlashSequence::StepsOf(-5, 20).has_value());
    EXPECT_FALSE(FlashSequence::StepsOf(100, 0).has_value());
}

TEST(FlashSequenceTest, AFlashWithoutFadeInStartsAtTheFullMixAndEndsAtTheBase)
{
    FlashSequence flash;
    flash.fadeOutSteps = 2;
    flash.Start();
    EXPECT_FLOAT_EQ(flash.Mix(0.5F), 0.5F);
    EXPECT_TRUE(flash.Advance());
    EXPECT_FLOAT_EQ(flash.Mix(0.5F), 0.25F);
    EXPECT_TRUE(flash.Advance());
    EXPECT_TRUE(flash.IsAtEnd());
    EXPECT_FALSE(flash.Advance());
}

TEST(GlideMoveTest, CoordinatesMoveLinearlyAndStopAtTheTarget)
{
    EXPECT_EQ(GlideCoordinate(100, 140, 250, 500), 120);
    EXPECT_EQ(GlideCoordinate(100, 140, 600, 500), 140);
    EXPECT_EQ(GlideCoordinate(100, 60, 250, 500), 80);
    EXPECT_EQ(GlideCoordinate(100, 60, 900, 500), 60);
    EXPECT_EQ(GlideCoordinate(100, 60, 0, 0), 60);

    GlideMove move;
    move.Advance(5000000);
    move.Advance(7900000);
    EXPECT_DOUBLE_EQ(move.elapsed, 2.0);
    EXPECT_TRUE(GlideMove{}.IsFinished(0));
}

struct ShortcutCase
{
    const char* name;
    const char* text;
    int modifiers;
    int key;
    const char* bad;
};

class ParseShortcutTest : public testing::TestWithParam<ShortcutCase>
{
};

TEST_P(ParseShortcutTest, ReadsModifiersAndKey)
{
    const ParsedShortcut parsed = ParseShortcut(GetParam().text);
    EXPECT_EQ(parsed.modifiers, GetParam().modifiers);
    EXPECT_EQ(parsed.key, GetParam().key);
    EXPECT_EQ(parsed.badToken, GetParam().bad);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseShortcutTest,
                         testing::Values(ShortcutCase{"CtrlShift", "Ctrl+Shift+a", 3, 'a', ""},
                                         ShortcutCase{"UpperKey", "Alt+Q", 4, 'q', ""},
                                         ShortcutCase{"Command", "Command+x", 8, 'x', ""},
                                         ShortcutCase{"BadToken", "Ctrl+Meta+x", 0, 0, "Meta"},
                                         ShortcutCase{"Empty", "", 0, 0, ""}),
                         [](const testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

TEST(ShortcutTextTest, KeyPressesWriteCtrlShiftAltInThatOrderAndNeverTheCommand)
{
    EXPECT_EQ(MakeShortcutText(kShortcutShift | kShortcutCtrl, 'A'), "Ctrl+Shift+a");
    EXPECT_EQ(MakeShortcutText(kShortcutCmd, 'c'), "c");
    EXPECT_EQ(MakeShortcutText(0, -1), "");
    EXPECT_EQ(NormaliseShortcut("Ctrl+A"), "Ctrl+a");
    EXPECT_EQ(NormaliseShortcut(""), "");
}

struct FormCase
{
    const char* name;
    const char* value;
    bool text;
    VariableForm form;
    const char* target;
};

class ClassifyValueTest : public testing::TestWithParam<FormCase>
{
};

TEST_P(ClassifyValueTest, FindsTheMarkerAndTheName)
{
    const ClassifiedValue value = ClassifyVariableValue(GetParam().value, GetParam().text);
    EXPECT_EQ(value.form, GetParam().form);
    EXPECT_EQ(value.name, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ClassifyValueTest,
    testing::Values(FormCase{"Normalized", "normVal(Gain)", false, VariableForm::NormVal, "Gain"},
                    FormCase{"MappedInside", "2*mappedVal(Gain)+1", false, VariableForm::MappedVal, "Gain"},
                    FormCase{"NoClosing", "mappedVal(Gain", false, VariableForm::Constant, ""},
                    FormCase{"DataInText", "dataVal(Name)", true, VariableForm::DataVal, "Name"},
                    FormCase{"DataInNumbers", "dataVal(Name)", false, VariableForm::Constant, ""},
                    FormCase{"Expression", "exprVal(Other)", false, VariableForm::ExprVal, "Other"},
                    FormCase{"ClosingBeforeTheMarker", "exprVal(A) normVal(B)", false, VariableForm::Constant, ""},
                    FormCase{"Plain", "3 * 4", false, VariableForm::Constant, ""}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(ExpressionTableTest, SettersSayWhetherTheValueChanged)
{
    ExpressionTable numbers(false);
    EXPECT_FALSE(numbers.SetDouble("x", 0.0));
    EXPECT_TRUE(numbers.SetInt("x", 2));
    EXPECT_FALSE(numbers.SetDouble("x", 2.0));
    EXPECT_DOUBLE_EQ(numbers.EvaluateNumber("x * 3 + ${x}"), 8.0);
    EXPECT_THROW(numbers.EvaluateNumber("y + 1"), Quorvel::CException);

    ExpressionTable texts(true);
    EXPECT_TRUE(texts.SetDouble("x", 0.5));
    EXPECT_EQ(texts.Texts().at("x"), "0.500000");
    EXPECT_TRUE(texts.SetInt("x", 5));
    EXPECT_FALSE(texts.SetText("x", "5"));
    EXPECT_EQ(texts.EvaluateText("<${x}>"), "<5>");
}

} // namespace
