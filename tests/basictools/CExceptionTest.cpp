#include "basictools/CException.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

struct ExceptionCase
{
    const char* message;
    const char* where;
    int line;
    const char* expected;
};

void PrintTo(const ExceptionCase& c, std::ostream* os)
{
    *os << '"' << c.message << "\" at " << c.where << ':' << c.line;
}

class CExceptionText : public ::testing::TestWithParam<ExceptionCase>
{
};

TEST_P(CExceptionText, FoldsPlaceIntoText)
{
    const auto& c = GetParam();
    const Quorvel::CException e(c.message, c.where, c.line);
    EXPECT_STREQ(e.what(), c.expected);

    const Quorvel::CException copy(e);
    EXPECT_STREQ(copy.what(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CExceptionText,
    ::testing::Values(
        ExceptionCase{"Style dark not existing", "gui/styles", 212, "Style dark not existing(gui/styles:212)"},
        ExceptionCase{"Missing operand ", "Create", 7, "Missing operand (Create:7)"},
        ExceptionCase{"", "parser", 1, "(parser:1)"},
        ExceptionCase{"x", "parser", -1, "x(parser:-1)"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.where, p.line); });

TEST(CException, CaughtAsStandardException)
{
    try {
        throw Quorvel::CException("bad", "here", 3);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "bad(here:3)");
        return;
    }
    FAIL() << "not caught as std::exception";
}

} // namespace
