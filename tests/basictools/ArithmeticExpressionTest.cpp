#include "basictools/math/ArithmeticExpression.h"

#include "basictools/CException.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using Quorvel::ArithmeticExpression;
using Quorvel::DoubleConstants;

const DoubleConstants& Constants()
{
    static const DoubleConstants constants{{"W", 10.0}, {"H", 4.0}, {"a", 3.0}, {"a^2", 100.0}, {"W2", 7.0},
                                           {"zero", 0.0}, {"x.y", 1.5}, {"${odd", 2.0}, {"caf\xC3\xA9", 6.0},
                                           {"n{a b}m", 8.0}};
    return constants;
}

double Eval(const std::string& text)
{
    return ArithmeticExpression(text).Evaluate(Constants());
}

struct ValueCase
{
    const char* text;
    double expected;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ExpressionValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ExpressionValue, Evaluates)
{
    const double value = Eval(GetParam().text);
    if (std::isinf(GetParam().expected))
        EXPECT_EQ(value, GetParam().expected);
    else
        EXPECT_DOUBLE_EQ(value, GetParam().expected);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Arithmetic, ExpressionValue,
    ::testing::Values(ValueCase{"1 + 2 * 3", 7}, ValueCase{"(1 + 2) * 3", 9}, ValueCase{"10 - 4 - 3", 3},
                      ValueCase{"2 * 3 ^ 2", 36}, ValueCase{"2 ^ 3 ^ 2", 64}, ValueCase{"- 2 ^ 2", 4},
                      ValueCase{"- - 2", 2}, ValueCase{"+3", 3}, ValueCase{"7 \\ 2", 3}, ValueCase{"-7 \\ 2", -4},
                      ValueCase{"7 % -2", 1}, ValueCase{"-7 % 2", -1}, ValueCase{"2 m 5", 2}, ValueCase{"2 M 5", 5},
                      ValueCase{"1 + 2 m 5", 3}, ValueCase{"1 / 0", kInf}, ValueCase{".5 + .25", 0.75},
                      ValueCase{"1 2 + 1", 13}, ValueCase{"1 . 5", 1.5}, ValueCase{"  8  ", 8}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

INSTANTIATE_TEST_SUITE_P(Logic, ExpressionValue,
    ::testing::Values(ValueCase{"1 and 0 or 1", 1}, ValueCase{"1 && 0 || 0", 0}, ValueCase{"!0", 1}, ValueCase{"!5", 0},
                      ValueCase{"0.3 eq 0.1 + 0.2", 1}, ValueCase{"0.3 == 0.1 + 0.2", 1}, ValueCase{"1 != 1", 0},
                      ValueCase{"2 ne 3", 1}, ValueCase{"1 < 2 < 3", 1}, ValueCase{"3 > 2 > 1", 0},
                      ValueCase{"2 <= 2", 1}, ValueCase{"2 < = 1", 0}, ValueCase{"2 ge 3", 0}, ValueCase{"2 le 3", 1},
                      ValueCase{"2 gt 1", 1}, ValueCase{"1 lt 1", 0}, ValueCase{"1 + 1 == 2 and 3 > 2", 1},
                      ValueCase{"1 a n d 1", 1}, ValueCase{"1 & & 0", 0}, ValueCase{"0 / 0 and 1", 1}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

INSTANTIATE_TEST_SUITE_P(Constants, ExpressionValue,
    ::testing::Values(ValueCase{"W*2", 20}, ValueCase{"${W} * 2", 20}, ValueCase{"${W}*${H}", 40}, ValueCase{"W2", 7},
                      ValueCase{"a ^ 2", 9}, ValueCase{"a^2", 100}, ValueCase{"x.y * 2", 3}, ValueCase{"caf\xC3\xA9", 6},
                      ValueCase{"n{a b}m", 8}, ValueCase{"zero or W", 1}, ValueCase{"-W", -10}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

INSTANTIATE_TEST_SUITE_P(Count, ExpressionValue,
    ::testing::Values(ValueCase{"count()", 0}, ValueCase{"count(a,b,c)", 3}, ValueCase{"count( )", 1},
                      ValueCase{"count(1 + 2)", 1}, ValueCase{"count(x,,y) * 2", 6}, ValueCase{"1 + count(a,b)", 3}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

struct ErrorCase
{
    const char* text;
    const char* message; // text before " in expression:"
    std::size_t caret;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ExpressionError : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ExpressionError, ThrowsWithCaret)
{
    const ErrorCase& c = GetParam();
    try {
        Eval(c.text);
        FAIL() << "no error";
    } catch (const Quorvel::CException& e) {
        const std::string expected = std::string(c.message) + " in expression:\n" + c.text + "\n"
                                     + std::string(c.caret, ' ') + "^\n";
        const std::string what = e.what();
        EXPECT_EQ(what.substr(0, expected.size()), expected);
        EXPECT_EQ(what.find("(basictools/math/ArithmeticExpression:"), expected.size()) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ExpressionError,
    ::testing::Values(ErrorCase{"", "Unexpected end", 0}, ErrorCase{"   ", "Unexpected end", 3},
                      ErrorCase{"1 +", "Unexpected end", 3}, ErrorCase{"1.2.3", "Unknown character or missing operator", 3},
                      ErrorCase{"1)", "Unknown character or missing operator", 1},
                      ErrorCase{"2 x", "Unknown character or missing operator", 2},
                      ErrorCase{"2 * * 3", "Missing operand", 4}, ErrorCase{"()", "Missing operand", 1},
                      ErrorCase{"w", "Unknown constant: w", 0}, ErrorCase{"1 + ${V}", "Unknown constant: V", 4},
                      ErrorCase{"(1 + 2", "Mismatched parentheses", 6}, ErrorCase{"(1 + 2 x", "Mismatched parentheses", 7},
                      ErrorCase{"count(a,b", "Mismatched parentheses for count().", 6},
                      ErrorCase{"3 = 3", "Unknown operator '= ', did you mean '==' ?", 4},
                      ErrorCase{"3 ! 3", "Unknown operator '! ', did you mean '!=' ?", 4},
                      ErrorCase{"1 a nx 1", "Unknown operator 'a n', did you mean 'and' ?", 5},
                      ErrorCase{"1 o", "Unknown operator 'o', did you mean 'or' ?", 3},
                      ErrorCase{"1 | 1", "Unknown operator '| ', did you mean '||' ?", 4},
                      ErrorCase{"1 & 1", "Unknown operator '& ', did you mean '&&' ?", 4},
                      ErrorCase{"1 ex 1", "Unknown operator 'e', did you mean 'eq' ?", 3},
                      ErrorCase{"1 nx 1", "Unknown operator 'n', did you mean 'ne' ?", 3},
                      ErrorCase{"1 lx 2", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 3},
                      ErrorCase{"1 g= 2", "Unknown operator 'g=', did you mean 'gt' or 'ge' ?", 3},
                      ErrorCase{"1 l", "Unknown operator 'l', did you mean 'lt' or 'le' ?", 3},
                      ErrorCase{"${V", "Unknown constant: V", 0},
                      // Without its brace only "${" is consumed, so a known name still fails after it.
                      ErrorCase{"${W", "Unknown character or missing operator", 2}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

TEST(ArithmeticExpression, ErrorInRightOperandIsReportedEvenWhenLeftDecides)
{
    EXPECT_THROW(Eval("0 and missing"), Quorvel::CException);
    EXPECT_THROW(Eval("1 or missing"), Quorvel::CException);
}

TEST(ArithmeticExpression, VariablesUseTheSameLanguage)
{
    const Quorvel::ExpressionVariables variables{{"gain", 0.5}, {"x", 2.0}};
    EXPECT_DOUBLE_EQ(ArithmeticExpression("gain * x + ${x}").EvaluateWithVariables(variables), 3.0);
    EXPECT_DOUBLE_EQ(ArithmeticExpression("x ge 2 and gain lt 1").EvaluateWithVariables(variables), 1.0);
    EXPECT_THROW(ArithmeticExpression("W").EvaluateWithVariables(variables), Quorvel::CException);
}

TEST(ArithmeticExpression, EvaluationAllocatesNothing)
{
    const std::string text = "${W} * 2 + H m 3 - count(a,b) ^ 2 and W2 ge 7 or !zero";
    ArithmeticExpression expression(text);
    const double expected = expression.Evaluate(Constants());
    Quorvel::test::AllocationCounter counter;
    double sum = 0.0;
    for (int i = 0; i < 100; ++i)
        sum += expression.Evaluate(Constants());
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_DOUBLE_EQ(sum, 100 * expected);
}

// Bounded random input: every text ends in a value or a CException, never a crash or a hang.
TEST(ArithmeticExpression, RandomTextsNeverCrash)
{
    static const char kAlphabet[] = "0123456789.+-*/%\\^mM<>=!&|()$,{} aondeqltgWHcount(x";
    std::mt19937 random(4242);
    std::size_t values = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text(random() % 24, ' ');
        for (auto& c : text)
            c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
        try {
            Eval(text);
            ++values;
        } catch (const Quorvel::CException&) {
        }
    }
    EXPECT_GT(values, 0u);
}

struct BoolCase
{
    const char* text;
    bool expected;
};

class ResolveBool : public ::testing::TestWithParam<BoolCase>
{
};

TEST_P(ResolveBool, ReadsLiteralsAndConstants)
{
    const DoubleConstants constants{{"FLAG", 0.6}, {"OFF", 0.4}, {"NEG", -0.5}};
    EXPECT_EQ(Quorvel::ResolveBoolAttribute(GetParam().text, "node", "attr", constants), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveBool,
    ::testing::Values(BoolCase{"true", true}, BoolCase{"1", true}, BoolCase{"false", false}, BoolCase{"0", false},
                      BoolCase{"${FLAG}", true}, BoolCase{"FLAG", true}, BoolCase{"${OFF}", false}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

TEST(ResolveBool, InvalidValuesNameTheirText)
{
    const DoubleConstants constants{{"TWO", 2.0}, {"NEG", -0.5}, {"NAN", std::nan("")}};
    const struct
    {
        const char* text;
        const char* quoted;
    } cases[] = {{"${TWO}", "2"}, {"${NEG}", "-1"}, {"${MISSING}", "${MISSING}"}, {"yes", "yes"}, {"NAN", "nan"}};
    for (const auto& c : cases) {
        try {
            Quorvel::ResolveBoolAttribute(c.text, "knob", "visible", constants);
            ADD_FAILURE() << c.text;
        } catch (const Quorvel::CException& e) {
            const std::string expected = std::string("Invalid argument for attribute visible in node knob: required one "
                                                     "of 0, false, 1, true instead of : ")
                                         + c.quoted + "(";
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
    }
}

} // namespace
