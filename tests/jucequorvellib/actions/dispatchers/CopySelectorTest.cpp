#include "jucequorvellib/src/actions/CopySelector.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/CopyIcon.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "jucequorvellib/actions/PresetFakes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;

// Icons 1..3; the selection "Sel" (id 1, four items), the flags F1..F3 (11..13) and the marks
// M1..M3 (21..23).
class CopySelectorTest : public testing::Test
{
protected:
    CopySelectorTest()
    {
        mContext.AddParam(1, "Sel", 0.0F, 4);
        for (std::uint32_t i = 1; i <= 3; ++i) {
            mContext.AddParam(10 + i, "F" + std::to_string(i));
            mContext.AddParam(20 + i, "M" + std::to_string(i));
            mIcons.push_back(std::make_unique<CopyIcon>("Icon" + std::to_string(i), static_cast<int>(i)));
            mContext.widgets["Icon" + std::to_string(i)] = mIcons.back().get();
        }
        mContext.widgets["Plain"] = &mPlain;
        mContext.generator.presetManager = &mPresets;
        mPresets.undo = &mUndo;
    }

    static std::string Node(const std::string& attributes, const std::string& params = "Sel F1 F2 F3 M1 M2 M3",
                            const std::string& icons = "Icon1 Icon2 Icon3")
    {
        std::string xml = "<copyselector nb-components=\"3\" " + attributes + ">";
        std::istringstream names(params);
        for (std::string name; names >> name;)
            xml += "<multiple_params param=\"" + name + "\"/>";
        std::istringstream components(icons);
        for (std::string name; components >> name;)
            xml += "<component name=\"" + name + "\"/>";
        return xml + "</copyselector>";
    }

    std::unique_ptr<CopySelector> Build(const std::string& attributes = {})
    {
        mDocument = ParseFixture(Node(attributes));
        auto selector = CopySelector::Create(mDocument->Root(), "Copier", mContext, mContext);
        for (const char* name : {"TrigCopy", "TrigPaste"})
            selector->FindSignal<void()>(name)->connect([this, name] { mSignals.push_back(name); });
        return selector;
    }

    void Click(CopySelector& selector, int icon) { selector.onSmartComponentClicked(mIcons[icon - 1].get(), ClickOn(*mIcons[icon - 1])); }
    void Mark(CopySelector& selector, std::uint32_t slot, float value)
    {
        mContext.parameters.params[20 + slot].value = value;
        selector.OnParamChanged(20 + slot);
    }
    std::vector<float> Flags()
    {
        return {mContext.parameters.params[11].value, mContext.parameters.params[12].value, mContext.parameters.params[13].value};
    }
    std::vector<bool> Flashing() const
    {
        return {mIcons[0]->IsFlashing(), mIcons[1]->IsFlashing(), mIcons[2]->IsFlashing()};
    }

    ActionTestContext mContext;
    FakePresetManager mPresets;
    RecordingUndoSystem mUndo;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<CopyIcon>> mIcons;
    Button mPlain{"Plain"};
    Texts mSignals;
};

TEST_F(CopySelectorTest, CopyClickThenPasteClickThenDone)
{
    auto selector = Build(R"(transaction_name="Paste @ onto @" copy-text="Copy" copied-text="Copied" paste-text="Paste")");
    EXPECT_EQ(mIcons[0]->GetCurrentDrawable().GetText(), "Copy");
    Click(*selector, 2);
    EXPECT_EQ(mContext.parameters.params[1].value, 2.0F / 3.0F);
    EXPECT_EQ(Flags(), (std::vector<float>{0.0F, 1.0F, 0.0F}));
    EXPECT_EQ(selector->GetState(), 1);
    EXPECT_EQ(Flashing(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(mIcons[1]->GetCurrentDrawable().GetText(), "Copied");
    EXPECT_EQ(mIcons[2]->GetCurrentDrawable().GetText(), "Paste");
    EXPECT_EQ(mIcons[2]->GetCopyMode(), 1);
    Click(*selector, 3);
    EXPECT_EQ(Flags(), (std::vector<float>{0.0F, 0.0F, 1.0F}));
    EXPECT_EQ(mSignals, (Texts{"TrigCopy", "TrigPaste"}));
    EXPECT_EQ(mUndo.calls, (Texts{"begin Paste 3 onto @ reversed"}));
    (*selector->FindSlot<void()>("PasteDone"))();
    EXPECT_EQ(mUndo.calls, (Texts{"begin Paste 3 onto @ reversed", "end"}));
    EXPECT_TRUE(mIcons[2]->IsFlashing());
    EXPECT_EQ(selector->GetState(), 0);
    EXPECT_EQ(selector->GetCurrentIndex(), 0U);
    EXPECT_EQ(Flags(), (std::vector<float>{0.0F, 0.0F, 0.0F}));
    EXPECT_EQ(mIcons[2]->GetCopyMode(), 0);
}

TEST_F(CopySelectorTest, MarkedDestinationPastesIntoEveryMarkedSlot)
{
    auto selector = Build();
    for (std::uint32_t position : {0U, 1U, 3U}) // the selection and the flags never mark
        selector->OnParamChanged(position == 0 ? 1 : 10 + position);
    Mark(*selector, 1, 1.0F);
    Mark(*selector, 3, 1.0F);
    EXPECT_EQ(selector->GetMarks(), (std::vector<bool>{true, false, true}));
    Click(*selector, 2);
    Click(*selector, 3);
    EXPECT_EQ(Flags(), (std::vector<float>{1.0F, 0.0F, 1.0F}));
    (*selector->FindSlot<void()>("PasteDone"))();
    EXPECT_TRUE(mIcons[0]->IsFlashing());
    EXPECT_TRUE(mIcons[2]->IsFlashing());
}

TEST_F(CopySelectorTest, AnOpenTransactionIsNeitherReopenedNorClosedAndTheTitleNamesIt)
{
    auto selector = Build();
    mUndo.transactionOpen = true;
    Click(*selector, 1);
    Click(*selector, 2);
    (*selector->FindSlot<void()>("PasteDone"))();
    EXPECT_TRUE(mUndo.calls.empty());
    mUndo.transactionOpen = false;
    Click(*selector, 1);
    Click(*selector, 2);
    EXPECT_EQ(mUndo.calls, (Texts{"begin Copier reversed"}));
}

TEST_F(CopySelectorTest, ShowOnCopyShowsEveryIconAndHidesTheQuietOnes)
{
    mIcons[0]->SetState(3);
    for (auto& icon : mIcons)
        icon->setVisible(false);
    auto selector = Build(R"(show-on-copy="1")");
    Click(*selector, 2);
    for (auto& icon : mIcons)
        EXPECT_TRUE(icon->GetRequestedVisible());
    Click(*selector, 3);
    (*selector->FindSlot<void()>("PasteDone"))();
    EXPECT_TRUE(mIcons[0]->GetRequestedVisible()); // state 3
    EXPECT_FALSE(mIcons[1]->GetRequestedVisible());
    EXPECT_TRUE(mIcons[2]->GetRequestedVisible()); // flashing
}

TEST_F(CopySelectorTest, TwoTextsOfThreeLeaveTheTextsEmpty)
{
    auto selector = Build(R"(copy-text="Copy" copied-text="Copied")");
    EXPECT_EQ(mIcons[0]->GetCurrentDrawable().GetText(), "");
}

TEST_F(CopySelectorTest, PasteDoneWithoutAChosenIconTouchesNoIcon)
{
    auto selector = Build(R"(show-on-copy="1")");
    for (auto& icon : mIcons)
        icon->setVisible(true);
    (*selector->FindSlot<void()>("PasteDone"))();
    for (auto& icon : mIcons) {
        EXPECT_FALSE(icon->IsFlashing());
        EXPECT_TRUE(icon->GetRequestedVisible());
    }
}

class CopySelectorErrorTest : public CopySelectorTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(CopySelectorErrorTest, CreationRefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { CopySelector::Create(mDocument->Root(), "Copier", mContext, mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, CopySelectorErrorTest,
    testing::Values(DescriptionError{"UnknownIcon", R"(<copyselector param="Sel"><component name="Icon9"/></copyselector>)",
                                     "[Copy Selector] Component Icon9 does not exist."},
                    DescriptionError{"NotAnIcon", R"(<copyselector param="Sel"><component name="Plain"/></copyselector>)",
                                     "[Copy Selector] Component Plain is not an CopyIcon."},
                    DescriptionError{"FewerFlagsThanIcons",
                                     R"(<copyselector><multiple_params param="Sel"/><multiple_params param="F1"/><component name="Icon1"/><component name="Icon2"/></copyselector>)",
                                     "[Copy Selector] Copier needs 3 parameters (the selection, then one per icon), got 2."}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
