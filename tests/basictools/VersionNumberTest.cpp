#include "basictools/VersionNumber.h"

#include <gtest/gtest.h>

namespace {

using Quorvel::VersionNumber;

TEST(ParseVersion, ReadsFirstThreeNumbers)
{
    struct Case
    {
        const char* text;
        VersionNumber expected;
    };
    const Case cases[] = {
        {"5.2.0", {5, 2, 0}},
        {"1..2", {1, 2, 0}},
        {"1.2.3.4", {1, 2, 3}},
        {"", {0, 0, 0}},
        {"7", {7, 0, 0}},
        {"5.4.3.B", {5, 4, 3}},
        {"4.90.x", {4, 90, 0}},
        {" 3.-1.2rc", {3, -1, 2}},
        {"99999999999.1", {2147483647, 1, 0}},
    };
    for (const auto& c : cases) {
        const VersionNumber v = Quorvel::ParseVersion(c.text);
        EXPECT_EQ(v, c.expected) << '"' << c.text << "\" gave " << v.major << '.' << v.minor << '.' << v.patch;
    }
}

TEST(VersionNumber, OrdersLexicographically)
{
    const VersionNumber lower = Quorvel::ParseVersion("5.4.1");
    const VersionNumber upper = Quorvel::ParseVersion("5.4.3.B");
    EXPECT_LT(lower, upper);
    EXPECT_LE(Quorvel::ParseVersion("5.4.3"), upper);
    EXPECT_GE(Quorvel::ParseVersion("5.4.3"), upper);
    EXPECT_LT(Quorvel::ParseVersion("5.8.5"), Quorvel::ParseVersion("5.10"));
    EXPECT_LT(Quorvel::ParseVersion("4.99.99"), Quorvel::ParseVersion("5"));
    EXPECT_LT(Quorvel::ParseVersion(""), Quorvel::ParseVersion("0.0.1"));
}

} // namespace

#include "LogCapture.h"

namespace {

TEST(ParseVersion, WarnsAboutEmptyAndLongVersions)
{
    Quorvel::test::LogCapture log;
    Quorvel::ParseVersion("");
    Quorvel::ParseVersion("1.2.3.4");
    Quorvel::ParseVersion("1.2.3");
    EXPECT_EQ(log.Matching("| common      | notice  | Empty version").size(), 1u);
    EXPECT_EQ(log.Matching("Version provided with more than 3 numbers. Be careful, comparison is only performed on "
                           "the 3 first numbers").size(), 1u);
    EXPECT_EQ(log.Count(), 2u);
}

} // namespace
