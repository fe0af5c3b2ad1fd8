#include "jucequorvellib/src/Utils/CaseChecker.h"

#include "basictools/CException.h"
#include "basictools/LogCapture.h"
#include "support/ExceptionText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

using test::ThrownMessage;

class CaseCheckerTest : public testing::Test
{
protected:
    CaseCheckerTest()
    {
        mFolder.WriteText("Res/images/knob.png", "x");
        mRoot = std::filesystem::canonical(mFolder.Path()).string();
        mChecker.SetCaseCheckEnabled(true);
    }

    test::TempFolder mFolder;
    std::string mRoot;
    CaseChecker mChecker;
    test::LogCapture mLog;
};

TEST_F(CaseCheckerTest, DisabledCheckerTouchesNothing)
{
    mChecker.SetCaseCheckEnabled(false);
    EXPECT_NO_THROW(mChecker.CheckPathOnce(mRoot + "/No/Such/Path.png"));
    EXPECT_EQ(mChecker.GetTestedPathCount(), 0u);
}

TEST_F(CaseCheckerTest, MatchingPathPassesAndIsRemembered)
{
    mChecker.CheckPathOnce(mRoot + "/Res/images/knob.png");
    EXPECT_EQ(mChecker.GetTestedPathCount(), 1u);
    // Remembered: a later change on disk is not seen until the memory is cleared.
    std::filesystem::rename(mFolder.Path() / "Res/images", mFolder.Path() / "Res/Images");
    EXPECT_NO_THROW(mChecker.CheckPathOnce(mRoot + "/Res/images/knob.png"));
    mChecker.ClearCache();
    EXPECT_THROW(mChecker.CheckPathOnce(mRoot + "/Res/images/knob.png"), CException);
}

TEST_F(CaseCheckerTest, MismatchNamesTheSpellingOnDiskAndIsNotRemembered)
{
    // Two folders whose names differ only in case: the walk takes the first listed entry that
    // matches without case, so exactly one of the two spellings is reported, naming the other.
    mFolder.WriteText("Res/Skin/a.png", "x");
    mFolder.WriteText("Res/skin/a.png", "x");
    std::string failures;
    int thrown = 0;
    for (const std::string spelling : {"Skin", "skin"}) {
        const std::string message = ThrownMessage([&] { mChecker.CheckPathOnce(mRoot + "/Res/" + spelling + "/a.png"); });
        if (message == "(no exception)")
            continue;
        ++thrown;
        const std::string other = spelling == "Skin" ? "skin" : "Skin";
        EXPECT_EQ(message, "Path " + mRoot + "/Res/" + spelling + " doesn't have the right case: expected " + other);
        // Not remembered: the next call tests and throws again.
        EXPECT_THROW(mChecker.CheckPathOnce(mRoot + "/Res/" + spelling + "/a.png"), CException);
    }
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(mLog.Matching("doesn't have the right case").size(), 2u);
    EXPECT_EQ(mChecker.GetTestedPathCount(), 1u);
}

TEST_F(CaseCheckerTest, MissingComponentBecomesAClearError)
{
    const std::string message = ThrownMessage([&] { mChecker.CheckPathOnce(mRoot + "/Res/missing/knob.png"); });
    EXPECT_EQ(message.rfind("Path " + mRoot + "/Res/missing/knob.png cannot be checked: ", 0), 0u) << message;
    EXPECT_EQ(mChecker.GetTestedPathCount(), 0u);
}

TEST_F(CaseCheckerTest, DotComponentsAreCheckedInCanonicalForm)
{
    EXPECT_NO_THROW(mChecker.CheckPathOnce(mRoot + "/Res/./images/../images/knob.png"));
}

TEST_F(CaseCheckerTest, SwitchingOffForgetsTestedPaths)
{
    mChecker.CheckPathOnce(mRoot + "/Res/images/knob.png");
    mChecker.SetCaseCheckEnabled(false);
    EXPECT_EQ(mChecker.GetTestedPathCount(), 0u);
}

struct NameCase
{
    const char* name;
    std::string text;
    int maximum;
    bool valid;
    const char* message;
};

class ValidateNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(ValidateNameTest, AcceptsOrExplains)
{
    std::string message = "untouched";
    EXPECT_EQ(ValidateName(GetParam().text, GetParam().maximum, message), GetParam().valid);
    EXPECT_EQ(message, GetParam().message);
}

const NameCase kNameCases[] = {
    {"TenBytes", "abcdefghij", 10, true, "untouched"},
    {"ElevenBytes", "abcdefghijk", 10, false, "The name's length cannot exceed 10 characters"},
    {"Parentheses", "My Preset (2)", 20, true, "untouched"},
    {"AllPunctuation", "a._- (){}[]&'", 20, true, "untouched"},
    {"Hash", "Preset #1", 20, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
    {"Accent", "Pr\xC3\xA9set", 20, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
    {"Tab", "a\tb", 20, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
    {"Empty", "", 20, false, "Please enter a name for this config"},
    {"NegativeMaximumRefusesEvenEmpty", "", -1, false, "The name's length cannot exceed -1 characters"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValidateNameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
