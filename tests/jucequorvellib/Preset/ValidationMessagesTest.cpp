#include "jucequorvellib/src/Preset/ValidationMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quorvel::JuceQuorvelLib;

namespace {

TEST(ValidationMessages, MessagesAndRepairs)
{
    EXPECT_EQ(ValidationIssueMessages.size(), 47u);
    ASSERT_TRUE(GetValidationIssueMessage(0));
    EXPECT_EQ(GetValidationIssueMessage(0)->size(), 42u);
    EXPECT_EQ(GetValidationIssueMessage(0)->back(), ' ');
    EXPECT_EQ(*GetValidationIssueMessage(21), "Pack name length should be");
    EXPECT_EQ(*GetValidationIssueMessage(29), "The preset name shouldn't contain the word \"Zorv\"");
    EXPECT_NE(*GetValidationIssueMessage(36), *GetValidationIssueMessage(37));
    EXPECT_EQ(*GetValidationIssueMessage(47), "Preset contains negative parameter values");

    for (int32_t code : {41, -1, 48, 1000})
    {
        EXPECT_FALSE(GetValidationIssueMessage(code)) << code;
        EXPECT_FALSE(GetValidationIssueFix(code)) << code;
    }
    for (int32_t code = 0; code <= 47; ++code)
    {
        const bool repairable = code >= 10 && code <= 14;
        EXPECT_EQ(GetValidationIssueFix(code).has_value(), repairable) << code;
        if (code != 41)
        {
            EXPECT_TRUE(GetValidationIssueMessage(code)) << code;
        }
    }
    EXPECT_EQ(*GetValidationIssueFix(14), "Set Parts to Active.");
}

class MacroBoundCheck : public ::testing::Test
{
protected:
    MacroBoundCheck()
    {
        mPreset.mId.mName = "Warm";
        mPreset.mId.mPackName = "Pads";
        mPreset.mId.mInstrumentId = 92;
        mIssues.rootFolder = "/presets";
    }

    size_t Check(float value)
    {
        mPreset.mParameters["Macro1_MinValue3"] = value;
        MacroBoundCheckContext context{mPreset, mIssues, "Harlowe/User/Pads/Warm"};
        CheckMacroMappingBound(context, "Macro1_MinValue3");
        return mIssues.issues[12].size();
    }

    PresetData mPreset;
    ValidationIssueList mIssues;
};

TEST_F(MacroBoundCheck, ToleratesValuesWithinTheRange)
{
    for (float v : {0.0f, 1.0f, 0.5f, -0.000005f, 1.000005f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(Check(v), 0u) << v;
    MacroBoundCheckContext context{mPreset, mIssues, "label"};
    CheckMacroMappingBound(context, "Macro1_MaxValue3");
    EXPECT_TRUE(mIssues.issues[12].empty());
}

TEST_F(MacroBoundCheck, ReportsValuesOutside)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {-0.5f, "-0.500000"},
        {-0.00001f, "-0.000010"},
        {1.00001f, "1.000010"},
        {1.0f + 84.0f * std::ldexp(1.0f, -23), "1.000010"},
        {2.0f, "2.000000"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases)
    {
        mIssues.issues.clear();
        ASSERT_EQ(Check(c.value), 1u) << c.value;
        const ValidationIssue& issue = mIssues.issues[12].front();
        EXPECT_EQ(issue.code, 12);
        EXPECT_EQ(issue.text, std::string("Macro1_MinValue3 ") + c.text + " in Harlowe/User/Pads/Warm");
        EXPECT_EQ(issue.path, "/presets/Harlowe/User/Pads/Warm");
        ASSERT_TRUE(issue.preset.has_value());
        EXPECT_EQ(issue.preset->mId.mName, "Warm");
    }
    mIssues.issues.clear();
    EXPECT_EQ(Check(1.0f + 83.0f * std::ldexp(1.0f, -23)), 0u) << "just inside the slack";
}

TEST(ValidationIssueList, TextIssuesAccumulateByCode)
{
    ValidationIssueList list;
    AddIssueText(list, 38, "a : b");
    AddIssueText(list, 34, "/x");
    AddIssueText(list, 38, "c : d");
    ASSERT_EQ(list.issues.size(), 2u);
    EXPECT_EQ(list.issues.begin()->first, 34);
    EXPECT_EQ(list.issues[38].size(), 2u);
    EXPECT_EQ(list.issues[38][1].text, "c : d");
    EXPECT_FALSE(list.issues[38][1].preset.has_value());
}

} // namespace
