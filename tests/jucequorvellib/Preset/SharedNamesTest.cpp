#include "jucequorvellib/src/Preset/SharedNames.h"
#include "jucequorvellib/src/Preset/TutorialVocabulary.h"

#include <gtest/gtest.h>

using namespace Quorvel::JuceQuorvelLib;

namespace {

TEST(SharedNames, NameCharacters)
{
    EXPECT_EQ(AllowedNameCharacters.size(), 74u);
    EXPECT_EQ(AllowedExtraCharacters, std::string("\x2B\x2C\x3B\x3A\x21\x3F\x3D\x3C\x3E\x23\x2F\x5C\x22"));
    struct Case
    {
        char c;
        bool name;
        bool freeText;
    };
    const Case cases[] = {
        {' ', true, true},  {'\'', true, true}, {'&', true, true},  {'Z', true, true},   {'_', true, true},
        {'"', false, true}, {',', false, true}, {'/', false, true}, {'\\', false, true}, {'*', false, false},
        {'\n', false, false}, {'\0', false, false}, {'\xe9', false, false}, {'|', false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsAllowedNameCharacter(c.c), c.name) << int(c.c);
        EXPECT_EQ(IsAllowedFreeTextCharacter(c.c), c.freeText) << int(c.c);
    }
}

TEST(SharedNames, ReservedFileNamesAreUpperCaseDevices)
{
    EXPECT_EQ(ReservedFileNames.size(), 22u);
    for (const char* name : {"CON", "NUL", "COM1", "COM9", "LPT1", "LPT9"})
        EXPECT_TRUE(IsReservedFileName(name)) << name;
    for (const char* name : {"com1", "COM0", "LPT0", "CONIN", "CON ", ""})
        EXPECT_FALSE(IsReservedFileName(name)) << name;
}

TEST(SharedNames, FixedTexts)
{
    EXPECT_EQ(AttributeAssignForms[0], "=\"");
    EXPECT_EQ(AttributeAssignForms[3], " = \"");
    EXPECT_EQ(BankImageName, "__Bank_Image");
    EXPECT_EQ(PlaylistFileExtension, ".qplst");
    EXPECT_EQ(BrowserSelectionNames.front(), "selected-item");
    EXPECT_EQ(BrowserSelectionNames.back(), "legacy-activated");
    EXPECT_EQ(LegacyNodeName, "##LEGACY");
}

TEST(TutorialVocabulary, StylesInEveryContainer)
{
    const std::pair<const char*, int> styles[] = {
        {"title", 0}, {"header", 1}, {"body", 2}, {"header2", 3}, {"body2", 4}, {"header3", 5},
        {"body3", 6}, {"tips", 7},   {"image", 8}, {"maintitle", 9}, {"above-header", 10},
    };
    for (const auto& [name, value] : styles)
    {
        const auto style = static_cast<TutoTextStyle>(value);
        EXPECT_EQ(TutoTextStyleByName.at(name), style);
        EXPECT_EQ(TutoTextStyleNames.at(style), name);
        EXPECT_EQ(TutoTextStyleList.at(static_cast<size_t>(value)), name);
        EXPECT_EQ(TutoTextStyleOrder.at(style), value);
    }
    for (const char* missing : {"Header", "above_header", "Title", ""})
        EXPECT_EQ(TutoTextStyleByName.count(missing), 0u) << missing;
}

TEST(TutorialVocabulary, SwitchStatesAndConditions)
{
    EXPECT_EQ(GetTutoSwitchStateName(1), "SwitchOn");
    EXPECT_EQ(GetTutoSwitchStateName(2), "SwitchOff");
    EXPECT_EQ(GetTutoSwitchStateName(0), "");
    EXPECT_EQ(GetTutoSwitchStateName(3), "");
    EXPECT_EQ(TutoSwitchStateByName.at("SwitchOff"), 2);
    EXPECT_EQ(TutoConditionKindByName.at("next"), 0);
    EXPECT_EQ(TutoConditionKindByName.at(""), 1);
    EXPECT_EQ(TutoConditionKindByName.count("Next"), 0u);
}

} // namespace
