#include "basictools/stlutils/ConstantReferences.h"

#include "basictools/CException.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel;

struct SubstitutionCase
{
    const char* name;
    const char* text;
    const char* result;  // null: throws
    const char* message; // the exception's text without its source place
};

std::string Outcome(const std::function<std::string()>& action, bool& threw)
{
    threw = false;
    std::string result;
    const std::string message = test::ThrownMessage([&] { result = action(); });
    threw = message != "(no exception)";
    return threw ? message : result;
}

class ReferenceForm : public testing::TestWithParam<SubstitutionCase>
{
};

TEST_P(ReferenceForm, ReplacesOrThrows)
{
    const StringConstants constants{{"A", "1"}, {"B", "x${A}"}, {"N1", "n-one"}};
    const SubstitutionCase& c = GetParam();
    bool threw = false;
    const std::string out = Outcome([&] { return ReplaceConstantReferences(c.text, constants); }, threw);
    if (c.result != nullptr) {
        EXPECT_FALSE(threw) << out;
        EXPECT_EQ(out, c.result);
    } else {
        EXPECT_TRUE(threw);
        EXPECT_EQ(out, c.message);
    }
}

const SubstitutionCase kReferenceCases[] = {
    {"Single", "${A}", "1", nullptr},
    {"Twice", "p${A}q${A}", "p1q1", nullptr},
    {"ValuesAreNotExpandedAgain", "${B}", "x${A}", nullptr},
    {"NestedNameIsBuiltFirst", "${N${A}}", "n-one", nullptr},
    {"ClosingBraceAlone", "a}b", "a}b", nullptr},
    {"DollarWithoutBrace", "$a{b", "$a{b", nullptr},
    {"NoReference", "plain text", "plain text", nullptr},
    {"Unclosed", "${A", nullptr, "Brackets mismatch in string: ${A"},
    {"NestedButOuterUnclosed", "${A${A}", nullptr, "Brackets mismatch in string: ${A${A}"},
    {"UnknownName", "${Z}", nullptr, "In string \"${Z}\", constant not found: Z"},
    {"EmptyName", "${}", nullptr, "In string \"${}\", constant not found: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceForm, testing::ValuesIn(kReferenceCases),
                         [](const testing::TestParamInfo<SubstitutionCase>& info) { return std::string(info.param.name); });

struct NameCase
{
    const char* name;
    const char* text;
    const char* result;
};

class NameForm : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameForm, ResolvesWholeNamesAndParts)
{
    const StringConstants constants{{"SIZE_100", "7"}, {"WIDTH", "100"}};
    EXPECT_EQ(ResolveConstant(GetParam().text, constants), GetParam().result);
}

const NameCase kNameCases[] = {
    {"WholeName", "WIDTH", "100"},
    {"ReplacedPartNamesAnotherConstant", "SIZE_WIDTH", "7"},
    {"ReplacedPartOnly", "W=WIDTH", "W=100"},
    {"NoConstant", "HEIGHT", "HEIGHT"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NameForm, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
