#include "basictools/StringUtils.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>

namespace {

using Quorvel::kNoSplitLimit;
using Pieces = std::vector<std::string>;

struct SplitCase
{
    const char* text;
    const char* separator;
    bool wholeSeparator;
    std::uint64_t maxCount;
    Pieces expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" at \"" << c.separator << "\" " << (c.wholeSeparator ? "whole" : "any-char")
        << " max " << c.maxCount;
}

class Split : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Split, StringsAndViewsGiveSamePieces)
{
    const auto& c = GetParam();
    Pieces pieces{"kept"};
    const auto added = Quorvel::SplitString(c.text, pieces, c.separator, c.wholeSeparator, c.maxCount);
    ASSERT_EQ(pieces.front(), "kept") << "the list is extended, not cleared";
    pieces.erase(pieces.begin());
    EXPECT_EQ(pieces, c.expected);
    EXPECT_EQ(added, c.expected.size());

    const std::string text = c.text;
    std::vector<std::string_view> views;
    Quorvel::SplitStringView(text, views, c.separator, c.wholeSeparator, c.maxCount);
    EXPECT_EQ(Pieces(views.begin(), views.end()), c.expected);
    for (auto view : views)
        EXPECT_TRUE(view.empty() || (view.data() >= text.data() && view.data() < text.data() + text.size()))
            << "views point into the text";
}

INSTANTIATE_TEST_SUITE_P(AnyCharacter, Split,
    ::testing::Values(
        SplitCase{",a,,b,", ",", false, kNoSplitLimit, {"a", "b"}},
        SplitCase{"a b\tc", " \t", false, kNoSplitLimit, {"a", "b", "c"}},
        SplitCase{"", ",", false, kNoSplitLimit, {}},
        SplitCase{",,,", ",", false, kNoSplitLimit, {}},
        SplitCase{"a,b", "", false, kNoSplitLimit, {"a,b"}},
        SplitCase{"a,b,c,d", ",", false, 2, {"a", "b"}},
        SplitCase{"a,b", ",", false, 0, {}},
        SplitCase{"1..2", ".", false, kNoSplitLimit, {"1", "2"}}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, "by", p.separator, info.index); });

INSTANTIATE_TEST_SUITE_P(WholeSeparator, Split,
    ::testing::Values(
        SplitCase{"a,,b,", ",", true, kNoSplitLimit, {"a", "", "b", ""}},
        SplitCase{",a", ",", true, kNoSplitLimit, {"a"}},
        SplitCase{",,a", ",", true, kNoSplitLimit, {"", "a"}},
        SplitCase{"", ",", true, kNoSplitLimit, {""}},
        SplitCase{"one\r\ntwo\r\n", "\r\n", true, kNoSplitLimit, {"one", "two", ""}},
        SplitCase{"a::b::c", "::", true, 2, {"a", "b"}},
        SplitCase{"a,b", ",", true, 0, {}},
        SplitCase{"a,b", "", true, kNoSplitLimit, {"a,b"}}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, "by", p.separator, info.index); });

struct TrimCase
{
    const char* text;
    const char* characters;
    const char* expected;
};

TEST(Trim, RemovesOnlyOuterCharactersOfTheSet)
{
    const TrimCase cases[] = {
        {"  ", " ", ""},
        {" \t a b \r\n", " \t\r\n", "a b"},
        {"xxaxx", "x", "a"},
        {"abc", "", "abc"},
        {"", " ", ""},
        {"abc", " ", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quorvel::Trim(c.text, c.characters), c.expected) << '"' << c.text << '"';
}

TEST(ReplaceAll, ReplacementIsNeverSearchedAgain)
{
    struct Case
    {
        std::string text, from, to, expected;
        bool replaced;
    };
    const Case cases[] = {
        {"aa", "a", "aa", "aaaa", true},
        {"no match", "x", "y", "no match", false},
        {"/a/./b/./c", "/./", "/", "/a/b/c", true},
        {"abc", "", "x", "abc", false},
        {"abab", "ab", "", "", true},
    };
    for (const auto& c : cases) {
        std::string inPlace = c.text;
        EXPECT_EQ(Quorvel::ReplaceAllInPlace(inPlace, c.from, c.to), c.replaced) << c.text;
        EXPECT_EQ(inPlace, c.expected) << c.text;

        bool replaced = !c.replaced;
        EXPECT_EQ(Quorvel::ReplaceAll(c.text, c.from, c.to, replaced), c.expected) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
}

TEST(IsNumber, WholeTextMustBeOneFloat)
{
    EXPECT_TRUE(Quorvel::IsNumber("1.5"));
    EXPECT_TRUE(Quorvel::IsNumber("-2e3"));
    for (const char* text : {" 1.5", "1.5 ", "", "1.5x", "abc", "1e60"})
        EXPECT_FALSE(Quorvel::IsNumber(text)) << '"' << text << '"';
}

TEST(NaturalLess, OrdersNumbersByValueAndIgnoresCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"file2", "file10", true},
        {"file10", "file2", false},
        {"a", "B", true},
        {"B", "a", false},
        {"abc", "ab", false},
        {"ab", "abc", true},
        {"", "a", true},
        {"a", "", false},
        {"Same", "same", false},
        {"x12", "x13", true},
        {"x102", "x13", true}, // digit runs start where the texts differ: 02 against 3
        {"x02", "x2", true},   // equal numbers: the differing characters decide
        {"x99999999999999999999", "x5", false},
        {"x5", "x99999999999999999999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quorvel::NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(NaturalLess, SortsFileNamesLikeAPerson)
{
    std::vector<std::string> names = {"Take 10", "take 9", "Take 1", "Alpha", "take 100"};
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Quorvel::NaturalLess(a, b); });
    EXPECT_EQ(names, (Pieces{"Alpha", "Take 1", "take 9", "Take 10", "take 100"}));
}

TEST(SubstituteVariables, ReplacesNamesByPrintedValues)
{
    const std::unordered_map<std::string, double> values = {{"gain", 0.5}, {"size", 2.0}, {"rate", 1e6}};
    EXPECT_EQ(Quorvel::SubstituteVariables("gain*size+rate", values, {}), "0.5*2+1e+06");
    EXPECT_EQ(Quorvel::SubstituteVariables("gain*size", values, {"size"}), "0.5*size");
    EXPECT_EQ(Quorvel::SubstituteVariables("", values, {}), "");
}

TEST(FillRandomHex, ReplacesEveryPercentByALowercaseDigit)
{
    const std::regex uuid("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string id = Quorvel::FillRandomHex("%%%%-%%%%-%%%%-%%%%");
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 15u) << "identifiers must differ between calls";
    EXPECT_EQ(Quorvel::FillRandomHex("no digits"), "no digits");
}

TEST(HexToBytes, DecodesPairs)
{
    EXPECT_EQ(Quorvel::HexToBytes("0aFF"), std::string("\x0a\xff", 2));
    EXPECT_EQ(Quorvel::HexToBytes("F0f7"), std::string("\xf0\xf7", 2));
    EXPECT_EQ(Quorvel::HexToBytes("abc"), "");
    EXPECT_EQ(Quorvel::HexToBytes(""), "");
    EXPECT_EQ(Quorvel::HexToBytes("1g"), std::string("\x01", 1)); // leading digits of a bad pair
    EXPECT_EQ(Quorvel::HexToBytes("zz"), std::string("\0", 1));
}

} // namespace
